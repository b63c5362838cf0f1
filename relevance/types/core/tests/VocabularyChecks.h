// Checks that a type family's properties, casts and operators are in the global registry with
// the types (and, where a case names one, the fingerprint function) they were registered with.
// A registration that the linker dropped, or one that names a wrong type, fails the check.
#pragma once

#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace corevocabulary {

// A property by both its names, on objects of type `object` ("" for the world) with an index of
// type `index` ("" for none).
struct PropertyCase {
    const char* object;
    const char* singular;
    const char* plural;
    const char* index;
    const char* result;
    std::optional<FingerprintFunction> fingerprint = std::nullopt;
};

struct CastCase {
    const char* from;
    const char* name;
    const char* to;
    std::optional<FingerprintFunction> fingerprint = std::nullopt;
};

struct OperatorCase {
    BinaryOperatorID id;
    const char* left;
    const char* right;
    const char* result;
    std::optional<FingerprintFunction> fingerprint = std::nullopt;
};

inline void ExpectProperty(const PropertyCase& c) {
    SCOPED_TRACE(std::string(c.singular) + " of \"" + c.object + '"');
    const PropertyAccessor* property = nullptr;
    ASSERT_NO_THROW(property = &PropertyOf(c.object, c.singular, c.index));
    EXPECT_EQ(&PropertyOf(c.object, c.plural, c.index), property);
    EXPECT_EQ(property->resultType, &TypeNamed(c.result));
    EXPECT_EQ(property->indexType, &TypeNamed(c.index));
    if (c.fingerprint) {
        EXPECT_EQ(property->fingerprint, *c.fingerprint);
    }
}

inline void ExpectCast(const CastCase& c) {
    SCOPED_TRACE(std::string(c.from) + " as " + c.name);
    const UnaryAccessor* cast = nullptr;
    ASSERT_NO_THROW(cast = &CastOf(c.from, c.name));
    EXPECT_EQ(cast->resultType, &TypeNamed(c.to));
    if (c.fingerprint) {
        EXPECT_EQ(cast->fingerprint, *c.fingerprint);
    }
}

inline void ExpectOperator(const OperatorCase& c) {
    SCOPED_TRACE(std::string(c.left) + ' ' + BinaryOperatorID(c.id).Name() + ' ' + c.right);
    const BinaryAccessor* op = nullptr;
    ASSERT_NO_THROW(op = &OperatorOf(c.id, c.left, c.right));
    EXPECT_EQ(op->resultType, &TypeNamed(c.result));
    if (c.fingerprint) {
        EXPECT_EQ(op->fingerprint, *c.fingerprint);
    }
}

inline void ExpectProperties(std::initializer_list<PropertyCase> cases) {
    for (const PropertyCase& c : cases)
        ExpectProperty(c);
}

inline void ExpectCasts(std::initializer_list<CastCase> cases) {
    for (const CastCase& c : cases)
        ExpectCast(c);
}

inline void ExpectOperators(std::initializer_list<OperatorCase> cases) {
    for (const OperatorCase& c : cases)
        ExpectOperator(c);
}

} // namespace corevocabulary
