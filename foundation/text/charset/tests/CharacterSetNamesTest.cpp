// Standard character-set names, the windows-874 and windows-949 rules, equivalence of names and
// the list of IANA names.
#include "foundation/text/charset/CharacterSetNames.h"

#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/tests/CharsetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>

namespace {

// An unknown name and a known converter without an IANA name give the same empty result, so
// callers cannot tell "no-such-charset" from "ms949" by it.
TEST(CharacterSetNamesTest, IANANameOrEmptyString) {
    const struct {
        const char* name;
        const char* iana;
    } cases[] = {
        {"utf8", "UTF-8"},
        {"US-ASCII", "ANSI_X3.4-1968"},
        {"ibm-943_P15A-2003", "Shift_JIS"},
        // ICU has no IANA alias for these; the windows-874 family stands for one name.
        {"MS874", "windows-874-2000"},
        {"windows-874", "windows-874-2000"},
        {"windows-874-2000", "windows-874-2000"},
        {"ms-874", "windows-874-2000"}, // ICU's loose comparison ignores '-'
        {"ms949", ""},
        {"no-such-charset", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IANANameOrEmptyString(c.name), c.iana) << c.name;
}

// Unlike IANANameOrEmptyString, this one has an answer for every row: "ms949" becomes
// "windows-949-2000" where the other gives "", and an unknown name comes back as it was passed.
TEST(CharacterSetNamesTest, StandardizedCharacterSetName) {
    const struct {
        const char* name;
        const char* standard;
    } cases[] = {
        {"utf8", "UTF-8"},
        {"latin1", "ISO_8859-1:1987"},
        {"korean", "windows-949-2000"},
        {"ms949", "windows-949-2000"},
        {"KS_C_5601-1987", "windows-949-2000"},
        {"x-KSC5601", "windows-949-2000"},
        {"windows949", "windows-949-2000"},
        {"MS874", "windows-874-2000"},
        {"no-such-charset", "no-such-charset"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StandardizedCharacterSetName(std::string(c.name)), c.standard) << c.name;
}

TEST(CharacterSetNamesTest, StandardizedUTF8NameKeepsNonAsciiTextUnchanged) {
    EXPECT_EQ(BytesOf(StandardizedCharacterSetName(ViewOf(std::string("utf8")))), "UTF-8");
    EXPECT_EQ(BytesOf(StandardizedCharacterSetName(ViewOf(std::string("korean")))),
              "windows-949-2000");
    const std::string notAscii = "caf\xC3\xA9";
    EXPECT_EQ(BytesOf(StandardizedCharacterSetName(ViewOf(notAscii))), notAscii);
    // 0xFF cannot occur in UTF-8; the name still comes back byte for byte instead of raising a
    // transcoding error.
    const std::string malformed = "utf\xFF";
    EXPECT_EQ(BytesOf(StandardizedCharacterSetName(ViewOf(malformed))), malformed);
}

TEST(CharacterSetNamesTest, DefaultNameIsTheStandardNameOfTheDefaultConverter) {
    // The default converter depends on the machine and its locale, so the expected name is worked
    // out from ICU at run time instead of being written down.
    const std::string name = GetDefaultCharacterSetName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name, StandardizedCharacterSetName(std::string(ucnv_getDefaultName())));
}

// An empty name matches only another empty one here; it does not stand for the default converter
// as it does when a CharacterSet is opened. Names that ICU does not know can still be equivalent,
// as texts that differ in ASCII case.
TEST(CharacterSetNamesTest, EquivalentCharacterSets) {
    const struct {
        std::string a;
        std::string b;
        bool equivalent;
    } cases[] = {
        {"", "", true},
        {"", "UTF-8", false},
        {"UTF-8", "", false},
        {"UTF-8", "utf8", true},
        {"latin1", "ISO-8859-1", true},
        {"korean", "ms949", true},
        {"MS874", "windows-874", true},
        {"Shift_JIS", "EUC-JP", false},
        {"no-such-a", "No-Such-A", true},
        // Names that are not US-ASCII are compared as texts, ignoring ASCII case only.
        {"Caf\xC3\xA9", "cAF\xC3\xA9", true},
        {"caf\xC3\xA9", "caf\xC3\x89", false},
        {"utf8", "utf8\xC3\xA9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EquivalentCharacterSets(ViewOf(c.a), ViewOf(c.b)), c.equivalent)
            << c.a << " / " << c.b;
}

TEST(CharacterSetNamesTest, IANACharacterSetsAreSortedDistinctAndKnown) {
    // The entry put in beforehand must be gone afterwards, which shows that the list is replaced
    // and not appended to.
    std::list<std::string> names = {"stale entry"};
    GetIANACharacterSets(names);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Comparing neighbours finds every duplicate only because the list has just been checked to be
    // sorted.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    for (const char* expected : {"UTF-8", "Shift_JIS", "ISO_8859-1:1987", "windows-874-2000"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_EQ(std::find(names.begin(), names.end(), "stale entry"), names.end());
    // Converters without an IANA name yield an empty string elsewhere in this folder; none of
    // those may end up in the list.
    EXPECT_EQ(std::find(names.begin(), names.end(), ""), names.end());
}

} // namespace
