// The tables through which a linked GuardType finds its properties, casts and binary operators.
// They are slices of arrays that the type registry owns and fills when it links; the registry
// sorts them so that lookups can search them. Types are compared by identity (address), which
// is stable until the next link.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <atomic>
#include <cstdint>
#include <span>

class GuardType;
struct PropertyAccessor;
struct UnaryAccessor;
struct BinaryAccessor;

// Up to the first eight bytes of `text`, zero padded, as a big-endian number: where the numbers
// of two texts differ, they order as the texts do (byte by byte, a proper prefix first), so a
// sorted table is searched by these numbers and whole texts are compared only where they agree.
inline std::uint64_t OrderPrefix(ConstData text) {
    std::uint64_t prefix = 0;
    const std::uint8_t* byte = text.begin();
    for (int i = 0; i < 8; ++i) {
        prefix <<= 8;
        if (byte != text.end()) prefix |= *byte++;
    }
    return prefix;
}

// Whether `text` (whose order prefix is `prefix`) orders before `key` (whose prefix is
// `keyPrefix`).
inline bool OrdersBefore(ConstData text, std::uint64_t prefix, ConstData key,
                         std::uint64_t keyPrefix) {
    if (prefix != keyPrefix) return prefix < keyPrefix;
    return text < key;
}

// One phrase of a linked property: a registration gives two, the singular and the plural.
struct PropertyAssociation {
    PropertyAssociation() = default;
    PropertyAssociation(ConstData phrase, const GuardType* indexType, const GuardType* objectType,
                        const PropertyAccessor* accessor, bool plural, bool blacklisted)
        : phrase(phrase), phrasePrefix(OrderPrefix(phrase)), indexType(indexType),
          objectType(objectType), accessor(accessor), plural(plural), blacklisted(blacklisted) {}

    ConstData phrase;
    std::uint64_t phrasePrefix = 0; // OrderPrefix(phrase)
    const GuardType* indexType = nullptr;
    const GuardType* objectType = nullptr;
    const PropertyAccessor* accessor = nullptr;
    bool plural = false;
    bool blacklisted = false;
};

// What a property lookup finds: the accessor, and whether the phrase was the plural one.
struct PropertyDefinition {
    const PropertyAccessor* accessor = nullptr;
    bool plural = false;
};

// A cast of a type; the empty definition (no accessor) stands for "no such cast".
struct CastDefinition {
    const UnaryAccessor* accessor = nullptr;
    bool blacklisted = false;
};

// One entry of a type's cast table, which is sorted by name.
struct CastEntry {
    CastEntry() = default;
    CastEntry(ConstData name, CastDefinition definition)
        : name(name), namePrefix(OrderPrefix(name)), definition(definition) {}

    ConstData name;
    std::uint64_t namePrefix = 0; // OrderPrefix(name)
    CastDefinition definition;
};

// The binary operators of one id whose left operand is one type, sorted by the identity of the
// right operand's type.
class BinaryOperatorTable {
public:
    // The operator whose right operand type is exactly `right`; null when there is none.
    const BinaryAccessor* Lookup(const GuardType& right) const;
    void SetOperators(std::span<const BinaryAccessor* const> slice) {
        operators = slice;
        lastFound.store(nullptr, std::memory_order_relaxed);
    }
    std::span<const BinaryAccessor* const> Operators() const { return operators; }

private:
    std::span<const BinaryAccessor* const> operators;
    // The operator the last successful lookup found: binding asks for the same right type over
    // and over ("+" of two integers), and its right type alone decides the answer.
    mutable std::atomic<const BinaryAccessor*> lastFound{nullptr};
};
