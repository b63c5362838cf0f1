// Every type, property, cast and relation of versions is in the global registry with the types
// it was registered with: a registration that the linker dropped, or one that names a wrong
// type, fails here.
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

#include <string>

using namespace corevocabulary;

TEST(VersionVocabulary, TypesAreRegisteredWithTheirParents) {
    EXPECT_EQ(TypeNamed("version").Parent(), nullptr);
    EXPECT_EQ(TypeNamed("version with multiplicity").Parent(), &TypeNamed("version"));
}

TEST(VersionVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    struct Case {
        const char* object;
        const char* singular;
        const char* plural;
        const char* index;
        const char* result;
    } const cases[] = {
        {"version", "major revision", "major revisions", "", "integer"},
        {"version", "minor revision", "minor revisions", "", "integer"},
        {"version", "patch revision", "patch revisions", "", "integer"},
        {"version", "build revision", "build revisions", "", "integer"},
        {"", "version", "versions", "string", "version"},
        {"version", "pad", "pads", "", "version"},
        {"version", "unique value", "unique values", "", "version with multiplicity"},
        {"version with multiplicity", "multiplicity", "multiplicities", "", "integer"},
        {"version", "minimum", "minima", "", "version"},
        {"version", "maximum", "maxima", "", "version"},
        {"version", "extrema", "extremas", "", "( version, version )"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.singular) + " of \"" + c.object + '"';
        const PropertyAccessor* property = nullptr;
        ASSERT_NO_THROW(property = &PropertyOf(c.object, c.singular, c.index)) << name;
        EXPECT_EQ(&PropertyOf(c.object, c.plural, c.index), property) << name;
        EXPECT_EQ(property->resultType, &TypeNamed(c.result)) << name;
    }
}

TEST(VersionVocabulary, EveryCastIsRegistered) {
    struct Case {
        const char* from;
        const char* name;
        const char* to;
    } const cases[] = {
        {"version", "string", "string"},
        {"string", "version", "version"},
        {"version", "version", "version"},
    };
    for (const Case& c : cases) {
        const UnaryAccessor* cast = nullptr;
        ASSERT_NO_THROW(cast = &CastOf(c.from, c.name)) << c.from << " as " << c.name;
        EXPECT_EQ(cast->resultType, &TypeNamed(c.to)) << c.from << " as " << c.name;
    }
    EXPECT_ANY_THROW(CastOf("version", "integer"));
}

TEST(VersionVocabulary, OnlyTheThreeRelationsAreRegistered) {
    for (const auto& [left, right] :
         {std::pair{"version", "version"}, {"version", "string"}, {"string", "version"}}) {
        for (BinaryOperatorID id : {BinaryOperatorID::equal, BinaryOperatorID::lessThan,
                                    BinaryOperatorID::lessThanOrEqual}) {
            const BinaryAccessor* op = nullptr;
            ASSERT_NO_THROW(op = &OperatorOf(id, left, right)) << left << ' ' << right;
            EXPECT_EQ(op->resultType, &TypeNamed("boolean")) << left << ' ' << right;
        }
    }
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::plus, "version", "version"));
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::contains, "version", "string"));
    EXPECT_ANY_THROW(TypeNamed("version").UnaryOperator(UnaryOperatorID::minus));
}
