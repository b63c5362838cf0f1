// Descriptions of standard character-set names.
#include "foundation/text/charset/CharacterSetDescription.h"

#include <gtest/gtest.h>

namespace {

TEST(CharacterSetDescriptionTest, KnownNamesHaveTheirDescriptions) {
    const struct {
        const char* name;
        const char* description;
    } cases[] = {
        {"ANSI_X3.4-1968", "US-ASCII"},
        {"Shift_JIS", "Kanji, windows-932"},
        {"ISO_8859-1:1987", "Latin 1"},
        {"Extended_UNIX_Code_Packed_Format_for_Japanese", "Japanese, EUC-JP"},
        {"windows-1252", "Latin 1 / Western European"},
        {"windows-874-2000", "Thai, TIS-620"},
    };
    // Printing the name with each failure tells which row of the table broke, since one loop
    // checks them all.
    for (const auto& c : cases)
        EXPECT_EQ(GetIANACharacterSetDescription(c.name), c.description) << c.name;
}

TEST(CharacterSetDescriptionTest, LookupIsExactAndCaseSensitive) {
    // Near misses of known names: other case, a trailing space, "windows-874" without its "-2000".
    // "UTF-8" and the empty name show that a name without an entry gives an empty description, not
    // an error.
    for (const char* name : {"shift_jis", "UTF-8", "", "windows-1252 ", "windows-874"})
        EXPECT_EQ(GetIANACharacterSetDescription(name), "") << name;
}

} // namespace
