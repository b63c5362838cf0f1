// inspector_utf8_string: the relevance "utf8 string", a light view of UTF-8 text that lives in
// storage the engine keeps alive elsewhere: the address of the first byte and the byte count. It
// neither owns nor copies the bytes. The type has no properties, casts or operators of its own;
// its fingerprint is that of its bytes, so copies of the same text fingerprint alike.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"

#include <cstddef>
#include <cstdint>

struct inspector_utf8_string {
    static constexpr const char* inspectorTypeName = "utf8 string";

    const std::uint8_t* text = nullptr;
    std::size_t count = 0;
};

// Feeds the bytes, first to last, as one range; the length is not fed separately.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const inspector_utf8_string& value);
