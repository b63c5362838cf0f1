// substring: the relevance "substring", a piece of a string that keeps the whole text it was cut
// from (shared, not copied) and its character positions in that text. It is a string in every
// respect but one: its own text (GetInspectorString) is a copy of the piece alone.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstddef>
#include <cstdint>

class substring : public inspector_string {
public:
    static constexpr const char* inspectorTypeName = "substring";

    substring() = default;
    // Characters start..end (end excluded) of `body`, which it shares.
    substring(const SharedUString<UTF8>& body, std::uint32_t start, std::uint32_t end)
        : inspector_string(body, start, end) {}
    // The same for a maker that knows the byte offsets of those characters in the body.
    substring(const SharedUString<UTF8>& body, std::uint32_t start, std::uint32_t end,
              std::size_t startByte, std::size_t endByte)
        : inspector_string(body, start, end, startByte, endByte) {}
    // The same piece of the same body as `text`.
    explicit substring(const inspector_string& text) : inspector_string(text) {}

    // A new plain string holding a copy of the piece's bytes, from position 0.
    inspector_string GetInspectorString() const override;
    // A plain string over the whole body the piece was cut from.
    inspector_string FullText() const;
};

// A new substring holding a copy of `text` (its start is 0, its end its character count).
substring SubstringCopyOf(UStringRef<UTF8> text);

// The whole body, then the start position and the byte length of the piece, each as an
// unsigned 32-bit value.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const substring& piece);
