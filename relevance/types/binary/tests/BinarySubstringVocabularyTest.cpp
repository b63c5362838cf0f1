// The registrations of pieces of byte strings and of positions in them: a phrase that the
// linker dropped, or one registered with a wrong type, fails here.
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

using namespace corevocabulary;

// Looks up the registered types, properties and casts by their phrases and compares each with a
// row written out here. The parent types are checked first, then the properties, then the casts. A
// change to a registered phrase, plural, index, result type or dependency needs the same change in
// its row.
TEST(BinarySubstringVocabulary, EveryPhraseIsRegisteredWithItsTypes) {
    EXPECT_EQ(TypeNamed("binary_substring").Parent(), &TypeNamed("binary_string"));
    EXPECT_EQ(TypeNamed("binary position").Parent(), &TypeNamed("integer"));
    const auto pure = DependsOnlyOnParameters;
    // A row gives the object type, the singular and plural phrase, the index type, the result type
    // and the dependency. An empty index type means the phrase takes no index, so "byte" has two
    // rows: one picks a byte by number, the other walks them all.
    ExpectProperties({
        {"binary_string", "first", "firsts", "integer", "binary_substring", pure},
        {"binary_string", "last", "lasts", "integer", "binary_substring", pure},
        {"binary_string", "binary_substring", "binary_substrings", "( integer, integer )",
         "binary_substring", pure},
        {"binary_substring", "preceding binary_string", "preceding binary_strings", "",
         "binary_substring", pure},
        {"binary_substring", "following binary_string", "following binary_strings", "",
         "binary_substring", pure},
        {"binary_string", "byte", "bytes", "integer", "binary_substring", pure},
        {"binary_string", "byte", "bytes", "", "binary_substring", pure},
        {"binary_string", "binary_substring", "binary_substrings", "binary_string",
         "binary_substring", pure},
        {"binary_string", "position", "positions", "integer", "binary position", pure},
        {"binary_substring", "start", "starts", "", "binary position", pure},
        {"binary_substring", "end", "ends", "", "binary position", pure},
        {"binary position", "preceding binary_string", "preceding binary_strings", "",
         "binary_substring", pure},
        {"binary position", "following binary_string", "following binary_strings", "",
         "binary_substring", pure},
        {"binary_string", "position", "positions", "", "binary position", pure},
    });
    // A cast row gives the source type, the cast's phrase, the result type and the dependency.
    ExpectCasts({
        {"binary_substring", "string", "string", pure},
        {"binary_substring", "binary_substring", "binary_substring", pure},
    });
}
