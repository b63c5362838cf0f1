// The rope family is in the global registry with the types and fingerprints it was registered
// with: a registration that the linker dropped, or one that names a wrong type, fails here.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

TEST(RopeVocabulary, EveryRegistrationIsThere) {
    const GuardType& rope = TypeNamed("rope");
    EXPECT_EQ(rope.Parent(), nullptr);
    EXPECT_EQ(rope.Fingerprint(), nullptr);
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperties({
        {"", "rope", "ropes", "string", "rope", parameters},
        {"rope", "length", "lengths", "", "integer", parameters},
    });
    ExpectCasts({{"rope", "string", "string", parameters}});
    ExpectOperators({
        {BinaryOperatorID::concatenate, "rope", "string", "rope", parameters},
        {BinaryOperatorID::concatenate, "string", "rope", "rope", parameters},
        {BinaryOperatorID::concatenate, "rope", "rope", "rope", parameters},
        {BinaryOperatorID::contains, "rope", "string", "boolean", parameters},
    });
    // no comparisons of ropes and no cast from string to rope
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::equal, "rope", "rope"));
    EXPECT_ANY_THROW(CastOf("string", "rope"));
}
