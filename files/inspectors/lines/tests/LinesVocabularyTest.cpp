// Every type and property of file lines, sections and keys is in the global registry with the
// types and fingerprints it was registered with.
#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

namespace {

TEST(LinesVocabulary, TypesAreRegisteredWithTheirParents) {
    EXPECT_EQ(TypeNamed("file line").Parent(), &TypeNamed("string"));
    EXPECT_EQ(TypeNamed("file section").Parent(), nullptr);
}

TEST(LinesVocabulary, EveryPropertyIsRegisteredWithItsTypes) {
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperties({
        {"file line", "line number", "line numbers", "", "integer", parameters},
        {"file line", "rawline number", "rawline numbers", "", "integer", parameters},
        {"file line", "previous line", "previous lines", "", "file line", nullptr},
        {"file line", "previous rawline", "previous rawlines", "", "file line", nullptr},
        {"file line", "next line", "next lines", "", "file line", nullptr},
        {"file line", "next rawline", "next rawlines", "", "file line", nullptr},
        {"file", "line", "lines", "integer", "file line", parameters},
        {"file", "rawline", "rawlines", "integer", "file line", parameters},
        {"file", "line", "lines", "", "file line", parameters},
        {"file", "rawline", "rawlines", "", "file line", parameters},
        {"file", "line starting with", "lines starting with", "string", "file line", parameters},
        {"file", "rawline starting with", "rawlines starting with", "string", "file line",
         parameters},
        {"file", "line containing", "lines containing", "string", "file line", parameters},
        {"file", "rawline containing", "rawlines containing", "string", "file line", parameters},
        {"file", "locked line", "locked lines", "integer", "file line", parameters},
        {"file", "locked rawline", "locked rawlines", "integer", "file line", parameters},
        {"file", "locked line", "locked lines", "", "file line", parameters},
        {"file", "locked rawline", "locked rawlines", "", "file line", parameters},
        {"file", "locked line starting with", "locked lines starting with", "string", "file line",
         parameters},
        {"file", "locked rawline starting with", "locked rawlines starting with", "string",
         "file line", parameters},
        {"file", "locked line containing", "locked lines containing", "string", "file line",
         parameters},
        {"file", "locked rawline containing", "locked rawlines containing", "string", "file line",
         parameters},
        {"file", "key", "keys", "string", "string", parameters},
        {"file", "locked key", "locked keys", "string", "string", parameters},
        {"file", "section", "sections", "string", "file section", parameters},
        {"file", "locked section", "locked sections", "string", "file section", parameters},
        {"file section", "key", "keys", "string", "string", parameters},
    });
    EXPECT_TRUE(PropertyOf("file", "lines").iterated);
    EXPECT_FALSE(PropertyOf("file", "lines", "integer").iterated);
}

} // namespace
