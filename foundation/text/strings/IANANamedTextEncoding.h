// IANANamedTextEncoding: the encoding tag of text in a character set named by its IANA name. The
// tag value holds the name as given (at most 48 bytes); two tags are equal when their names,
// lower-cased and with the common aliases of US-ASCII and ISO-8859-1 replaced, are equal.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/ConstDataOfCapacity.h"

#include <cstdint>
#include <string>

class IANANamedTextEncoding : public ConstDataOfCapacity<48> {
public:
    using Unit = std::uint8_t;

    // The empty name.
    IANANamedTextEncoding() = default;
    // These throw ConstDataCapacityExceeded for a name longer than 48 bytes.
    explicit IANANamedTextEncoding(ConstData name) : ConstDataOfCapacity<48>(name) {}
    explicit IANANamedTextEncoding(const char* name);
    explicit IANANamedTextEncoding(const std::string& name);

    ConstData Name() const { return Bytes(); }

    friend bool operator==(const IANANamedTextEncoding& a, const IANANamedTextEncoding& b);
};

// The name lower-cased, then replaced by its canonical lower-case name when it is a known alias
// ("latin1" -> "iso-8859-1", "ascii" -> "us-ascii").
IANANamedTextEncoding NormalizeIANAEncoding(const IANANamedTextEncoding& encoding);
