// binary_string: the relevance byte string, a sequence of arbitrary bytes for data that need not
// be text (hash digests, identifiers, raw file contents). Values are copied with their bytes.
// Reading one as a "string" requires the bytes to be valid UTF-8.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"

#include <cstdint>

class binary_string {
public:
    static constexpr const char* inspectorTypeName = "binary_string";

    // No bytes.
    binary_string() = default;
    // A copy of `bytes`.
    explicit binary_string(UStringRef<Binary8Bit> bytes);
    // Takes the bytes over.
    explicit binary_string(AutoUString<Binary8Bit>&& bytes) noexcept;
    binary_string(const binary_string& other);
    binary_string(binary_string&& other) noexcept;
    binary_string& operator=(const binary_string& other);
    binary_string& operator=(binary_string&& other) noexcept;
    virtual ~binary_string();

    // The bytes as a "string", not converted; UnrepresentableBinaryStringU8 when they are not
    // valid UTF-8.
    virtual inspector_string GetInspectorString() const;
    // A copy of this value as a plain byte string.
    virtual binary_string GetBinaryString() const;

    // Whether the bytes are well-formed UTF-8 (no bytes are).
    bool IsValidUTF8() const;
    // The bytes viewed as UTF-8, unchecked.
    UStringRef<UTF8> GetBinaryUTF8Ref() const;

    UStringRef<Binary8Bit> Bytes() const { return bytes.Ref(); }
    std::size_t Length() const { return bytes.SizeInUnits(); }

private:
    AutoUString<Binary8Bit> bytes;
};

// Adds the bytes, as one byte range.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const binary_string& value);
