// Every type, property, cast and relation of versions is in the global registry with the types
// it was registered with: a registration that the linker dropped, or one that names a wrong
// type, fails here.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <utility>

using namespace corevocabulary;

TEST(VersionVocabulary, TypesAreRegisteredWithTheirParents) {
    EXPECT_EQ(TypeNamed("version").Parent(), nullptr);
    EXPECT_EQ(TypeNamed("version with multiplicity").Parent(), &TypeNamed("version"));
}

TEST(VersionVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    ExpectProperties({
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
    });
}

TEST(VersionVocabulary, EveryCastIsRegistered) {
    ExpectCasts({
        {"version", "string", "string"},
        {"string", "version", "version"},
        {"version", "version", "version"},
    });
    EXPECT_ANY_THROW(CastOf("version", "integer"));
}

TEST(VersionVocabulary, OnlyTheThreeRelationsAreRegistered) {
    for (const auto& [left, right] :
         {std::pair{"version", "version"}, {"version", "string"}, {"string", "version"}}) {
        for (BinaryOperatorID id : {BinaryOperatorID::equal, BinaryOperatorID::lessThan,
                                    BinaryOperatorID::lessThanOrEqual})
            ExpectOperator({id, left, right, "boolean"});
    }
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::plus, "version", "version"));
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::contains, "version", "string"));
    EXPECT_ANY_THROW(TypeNamed("version").UnaryOperator(UnaryOperatorID::minus));
}
