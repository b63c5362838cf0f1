// The relevance "uuid": a 128-bit identifier, its text, hexadecimal and byte-string forms, and
// its ordering.
//
// The three leading numbers are read from and written to text most significant byte first, on
// every host: the 16 bytes keep the order of the text (RFC 4122), so the text, the hexadecimal
// form, the byte string and the ordering all follow that one byte order. The byte-order flags of
// the conversions are accepted for their callers and have no effect.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/binary/BinaryString.h"

#include <cstdint>

// Every text or byte string that is not a uuid.
class InvalidUUID : public InspectorDefinedError {
public:
    ConstData Message() const override;
};

class uuid {
public:
    static constexpr const char* inspectorTypeName = "uuid";

    std::uint32_t time_low = 0;
    std::uint16_t time_mid = 0;
    std::uint16_t time_hi_and_version = 0;
    std::uint8_t clock_seq_and_node[8] = {};

    // Negative, zero or positive: the numbers, then the last 8 bytes, as unsigned values.
    int compare(const uuid& other) const;
};

bool operator==(const uuid& a, const uuid& b);
bool operator!=(const uuid& a, const uuid& b);
bool operator<(const uuid& a, const uuid& b);
bool operator<=(const uuid& a, const uuid& b);
// A string parsed with StringAsUuid, then compared: a text that is not a uuid is InvalidUUID.
bool operator==(const uuid& a, const inspector_string& b);
bool operator<(const uuid& a, const inspector_string& b);
bool operator<=(const uuid& a, const inspector_string& b);
bool operator==(const inspector_string& a, const uuid& b);
bool operator<(const inspector_string& a, const uuid& b);
bool operator<=(const inspector_string& a, const uuid& b);

// Parses 32 hexadecimal digits, with spaces and hyphens anywhere among them, optionally inside
// one pair of braces (text before "{" is not looked at); the next digit after the 32nd makes the
// text invalid, anything else ends it. InvalidUUID otherwise.
uuid StringAsUuid(const inspector_string& text, bool littleEndian);
uuid StringAsUuid(const inspector_string& text);
// Exactly 16 bytes, in text order; InvalidUUID otherwise.
uuid BinaryStringAsUuid(const binary_string& bytes);

// The digits in text order, lower case, with `separator` between the groups 8-4-4-4-12.
inspector_string uuidToString(const uuid& u, const UStringRef<UTF8>& separator, bool littleEndian);
// The 8-4-4-4-12 form with "-".
inspector_string UuidAsString(const uuid& u);
inspector_string UuidAsString(const uuid& u, bool hostOrder);
// The 32 digits.
inspector_string UuidAsHexadecimal(const uuid& u);
// The 16 bytes.
binary_string UuidAsBinaryString(const uuid& u);
