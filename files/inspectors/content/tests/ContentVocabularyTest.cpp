// The content and variable inspectors are in the global registry with their types: a
// registration the linker dropped, or one that names a wrong type, fails here.
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

namespace {

TEST(ContentVocabulary, EveryRegistrationHasItsTypes) {
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    EXPECT_EQ(TypeNamed("file content").Parent(), nullptr);
    ExpectProperties({
        {"file", "content", "contents", "", "file content", parameters},
        {"file", "locked content", "locked contents", "", "file content", parameters},
        {"file", "byte", "bytes", "integer", "integer", parameters},
        {"file", "variable", "variables", "", "string", parameters},
    });
    EXPECT_TRUE(PropertyOf("file", "variables").iterated);
    ExpectCasts({
        {"file content", "uppercase", "file content", parameters},
        {"file content", "lowercase", "file content", parameters},
    });
    ExpectOperators({
        {BinaryOperatorID::contains, "file content", "string", "boolean", parameters},
    });
}

} // namespace
