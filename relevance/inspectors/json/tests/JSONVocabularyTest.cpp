// The json family is in the global registry with the types and fingerprints it was registered
// with: a registration that the linker dropped, or one that names a wrong type, fails here.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

TEST(JSONVocabulary, EveryRegistrationIsThere) {
    for (const char* name : {"json key", "json value"}) {
        EXPECT_EQ(TypeNamed(name).Parent(), nullptr) << name;
        EXPECT_EQ(TypeNamed(name).Fingerprint(), nullptr) << name;
    }
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    const FingerprintFunction unknown = UnknownDependency;
    ExpectProperties({
        {"json key", "name", "names", "", "string", unknown},
        {"json key", "value", "values", "", "json value", unknown},
        {"string", "json", "jsons", "", "json value", unknown},
        {"json value", "type", "types", "", "string", unknown},
        {"json value", "element", "elements", "integer", "json value", unknown},
        {"json value", "key", "keys", "string", "json key", unknown},
        {"json value", "path", "paths", "string", "json value", unknown},
        {"json value", "key", "keys", "", "json key", unknown},
        {"json value", "element", "elements", "", "json value", unknown},
    });
    ExpectCasts({
        {"json key", "string", "string", parameters},
        {"json value", "string", "string", parameters},
        {"json value", "integer", "integer", parameters},
        {"json value", "float", "floating point", parameters},
        {"json value", "boolean", "boolean", parameters},
    });
    ExpectOperators({
        {BinaryOperatorID::equal, "json key", "json key", "boolean", parameters},
        {BinaryOperatorID::equal, "json value", "json value", "boolean", parameters},
    });
}
