// The process-wide encoding labels: their start-up values, what InitializeEncoding makes of
// good, aliased and unknown names and of ICU's default converter, the views that relabel text
// without converting it, and the windows code-page names. Every test that calls InitializeEncoding
// puts the labels back when it ends, so the start-up values hold for whichever test runs next in
// the same process.
#include "foundation/text/charset/ProcessEncodings.h"

#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/CharacterSetNames.h"
#include "foundation/text/charset/LocalNotIANAUTF8Encoding.h"
#include "foundation/text/charset/NamedNotIANAUTF8Encoding.h"
#include "foundation/text/charset/tests/CharsetTestSupport.h"
#include "foundation/text/textops/TextComparison.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <set>
#include <string>

namespace {

// The tests drive InitializeEncoding with a charset name and an override flag, then read the
// labels back through the getters. The name decides the ZQV label, while the local label follows
// the LC_CTYPE locale in force during the call, so a test sets its ScopedLocale first. The labels
// are stored process state, which SavedEncodingLabels restores at the end of its scope. They also
// govern the relabelling views, which keep pointing at the caller's bytes and throw when non-ASCII
// text would need a conversion.
TEST(ProcessEncodingsTest, StartUpValues) {
    EXPECT_EQ(GetZQVEncodingName(), "US-ASCII");
    EXPECT_EQ(GetLocalEncodingName(), "US-ASCII");
    EXPECT_EQ(GetUTF8EncodingName(), "UTF-8");
    EXPECT_TRUE(GetZQVNamedTextEncoding() == IANANamedTextEncoding("us-ascii"));
    EXPECT_TRUE(GetUTF8Encoding() == IANANamedTextEncoding("utf-8"));
    EXPECT_FALSE(LocalEncodingIsUTF8());
}

TEST(ProcessEncodingsTest, SavedLabelsComeBackAfterInitializing) {
    {
        // The inner block matters: the labels are restored when this object is destroyed, so the
        // expectations after the block see the restored values.
        const SavedEncodingLabels saved;
        InitializeEncoding("windows-1252", false);
        // These two assertions show that both labels really moved away from their start-up values;
        // otherwise the checks after the block would prove nothing.
        ASSERT_EQ(GetZQVEncodingName(), "windows-1252");
        ASSERT_NE(GetLocalEncodingName(), "US-ASCII");
    }
    EXPECT_EQ(GetZQVEncodingName(), "US-ASCII");
    EXPECT_EQ(GetLocalEncodingName(), "US-ASCII");
    EXPECT_TRUE(GetZQVNamedTextEncoding() == IANANamedTextEncoding("us-ascii"));
    EXPECT_TRUE(GetLocalEncoding() == IANANamedTextEncoding("US-ASCII"));
}

// Until InitializeEncoding the local set is US-ASCII, which is not UTF-8: only ASCII text may be
// relabelled.
TEST(ProcessEncodingsTest, StartUpLocalSetAcceptsOnlyAsciiViews) {
    const std::string accented = "caf\xC3\xA9";
    EXPECT_THROW(MakeLocal8BitRef(ViewOf(accented)), LocalNotIANAUTF8Encoding);
    EXPECT_THROW(MakeUTF8Ref(ViewOf(accented, Local8Bit{})), LocalNotIANAUTF8Encoding);
    const std::string ascii = "abc";
    // The view begins at the caller's own buffer, so nothing was copied.
    EXPECT_EQ(MakeLocal8BitRef(ViewOf(ascii)).begin(), ascii.data());
}

TEST(ProcessEncodingsTest, LocalSetIsThatOfTheLocale) {
    const SavedEncodingLabels saved;
    // Declared after the saved labels, so it is destroyed before them: the locale goes back first,
    // then the labels.
    const Testing::ScopedLocale utf8("C.UTF-8", LC_CTYPE);
    ASSERT_TRUE(utf8.Active());
    InitializeEncoding("Shift_JIS", false);
    // Shift_JIS reaches only the ZQV label; the local label comes from the C.UTF-8 locale.
    EXPECT_EQ(GetZQVEncodingName(), "Shift_JIS");
    EXPECT_EQ(GetLocalEncodingName(), "UTF-8");
    EXPECT_EQ(GetLocalEncodingName(), CharacterSet(nullptr, CharacterSet::Stop, true).Name());
    EXPECT_TRUE(GetLocalEncoding() == GetUTF8Encoding());
    EXPECT_TRUE(LocalEncodingIsUTF8());

    // The C locale's code set is US-ASCII, whose standard name is ICU's IANA alias.
    const Testing::ScopedLocale c("C", LC_CTYPE);
    // The labels are set during this call, so it has to be repeated after the locale changes.
    InitializeEncoding("Shift_JIS", false);
    EXPECT_EQ(GetLocalEncodingName(), "ANSI_X3.4-1968");
    // Encodings compare equal across aliases, and not just by spelling: the local name is
    // "ANSI_X3.4-1968", yet it matches "us-ascii".
    EXPECT_TRUE(GetLocalEncoding() == IANANamedTextEncoding("us-ascii"));
    EXPECT_FALSE(LocalEncodingIsUTF8());
}

TEST(ProcessEncodingsTest, ViewsNeedAsciiTextWhenTheLocalSetIsNotUTF8) {
    const SavedEncodingLabels saved;
    const Testing::ScopedLocale c("C", LC_CTYPE);
    InitializeEncoding("UTF-8", false);
    ASSERT_FALSE(GetLocalEncoding() == GetUTF8Encoding()) << GetLocalEncodingName();

    const std::string accented = "\xC3\xA9";
    EXPECT_THROW(MakeLocal8BitRef(ViewOf(accented)), LocalNotIANAUTF8Encoding);
    // One byte above 0x7F is enough to be refused in the other direction too, from local text to
    // UTF-8.
    const std::string latin1Byte = "\xE9";
    EXPECT_THROW(MakeUTF8Ref(ViewOf(latin1Byte, Local8Bit{})), LocalNotIANAUTF8Encoding);

    // Pure ASCII, the empty text and the bytes just below 0x80 need no conversion.
    for (const std::string text : {"abc", "", "\x7F\x01"}) {
        const UStringRef<Local8Bit> local = MakeLocal8BitRef(ViewOf(text));
        EXPECT_EQ(local.begin(), text.data());
        EXPECT_EQ(local.SizeInUnits(), text.size());
        // Relabels the local view back as UTF-8, so both directions are checked on the same text.
        EXPECT_EQ(MakeUTF8Ref(local).SizeInUnits(), text.size());
    }
}

TEST(ProcessEncodingsTest, ViewsTakeAnyTextWhenTheLocalSetIsUTF8) {
    const SavedEncodingLabels saved;
    const Testing::ScopedLocale utf8("C.UTF-8", LC_CTYPE);
    ASSERT_TRUE(utf8.Active());
    InitializeEncoding("UTF-8", false);
    ASSERT_EQ(GetLocalEncodingName(), "UTF-8");
    const std::string accented = "caf\xC3\xA9";
    const UStringRef<Local8Bit> local = MakeLocal8BitRef(ViewOf(accented));
    EXPECT_EQ(local.begin(), accented.data());
    // Three ASCII letters and the two bytes of U+00E9 make five units; units are bytes here, not
    // characters.
    EXPECT_EQ(local.SizeInUnits(), 5u);
    // Relabelling does not validate: the bytes are the caller's business.
    const std::string stray = "\xE9";
    EXPECT_EQ(MakeUTF8Ref(ViewOf(stray, Local8Bit{})).SizeInUnits(), 1u);
}

TEST(ProcessEncodingsTest, NamedViewsNeedAUTF8LabelOrAsciiText) {
    const std::string accented = "\xC3\xA9";
    // The label is matched without regard to case, but the view keeps the spelling it was given.
    for (const char* label : {"UTF-8", "utf-8"}) {
        const auto view = MakeNamed8BitRef(ViewOf(accented), IANANamedTextEncoding(label));
        EXPECT_EQ(view.begin(), reinterpret_cast<const std::uint8_t*>(accented.data())) << label;
        EXPECT_EQ(MakeString(view.Encoding().Name()), label);
    }
    // The bytes are valid UTF-8, so it is the label that causes the refusal. Even "utf8" without
    // the hyphen does not count as the UTF-8 label.
    for (const char* label : {"ISO-8859-1", "utf8", "Shift_JIS"}) {
        EXPECT_THROW(MakeNamed8BitRef(ViewOf(accented), IANANamedTextEncoding(label)),
                     NamedNotIANAUTF8Encoding)
            << label;
    }
    const std::string ascii = "abc";
    const auto view = MakeNamed8BitRef(ViewOf(ascii), IANANamedTextEncoding("Shift_JIS"));
    EXPECT_EQ(view.SizeInUnits(), 3u);
    EXPECT_EQ(MakeString(view.Encoding().Name()), "Shift_JIS");
}

TEST(ProcessEncodingsTest, ValidEncodingsAreTheWindowsCodePages) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"windows-1252", true},      {"windows-1250", true},  {"windows-1258", true},
        {"windows-874", true},       {"windows-932", true},   {"windows-950", true},
        {"WINDOWS-1252", false},     {"Windows-1252", false}, {"UTF-8", false},
        {"windows-1259", false},     {"windows-125", false},  {"", false},
        {"windows-874-2000", false},
    };
    // The match is exact: case matters, a shortened "windows-125" or an extended
    // "windows-874-2000" fails, and 1259 lies just past the accepted 1258.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEncoding(EncodingCast<UStringRef<UTF8>>(c.name)), c.valid) << c.name;

    std::set<CopiedUString<UTF8>> names;
    // An entry put in beforehand shows that GetValidEncodings replaces the contents of the set
    // instead of adding to them.
    names.emplace(U8("left over"));
    GetValidEncodings(names);
    ASSERT_EQ(names.size(), 14u);
    EXPECT_EQ(names.count(CopiedUString<UTF8>(U8("left over"))), 0u);
    // Ties the two functions together: a name that is listed must also pass IsValidEncoding.
    for (const auto& name : names)
        EXPECT_TRUE(IsValidEncoding(name.Ref())) << EncodingCast<std::string>(name.Ref());
}

TEST(ProcessEncodingsTest, InitializeTakesTheStandardNameOfTheSet) {
    const SavedEncodingLabels saved;
    const Testing::ScopedLocale utf8("C.UTF-8", LC_CTYPE);
    InitializeEncoding("latin1", false);
    // The alias "latin1" is not stored as given; the label becomes the set's standard name, which
    // still compares equal to "ISO-8859-1" below.
    EXPECT_EQ(GetZQVEncodingName(), "ISO_8859-1:1987");
    EXPECT_TRUE(GetZQVNamedTextEncoding() == IANANamedTextEncoding("ISO-8859-1"));
    EXPECT_EQ(GetLocalEncodingName(), GetDefaultCharacterSetName());
    EXPECT_EQ(GetUTF8EncodingName(), "UTF-8");
}

TEST(ProcessEncodingsTest, UnknownOrEmptyNameFallsBackToTheDefaultSet) {
    const SavedEncodingLabels saved;
    // An unknown name is not an error for the caller: the call returns normally and the default
    // set's name is used.
    InitializeEncoding("no-such-charset", false);
    EXPECT_EQ(GetZQVEncodingName(), GetDefaultCharacterSetName());
    InitializeEncoding("", false);
    EXPECT_EQ(GetZQVEncodingName(), GetDefaultCharacterSetName());
}

// Tells whether the system has the named locale. newlocale builds a separate locale object and
// returns null on failure, so the process's current locale is left alone; the object must be freed
// again.
bool LocaleExists(const char* name) {
    const locale_t probe = newlocale(LC_ALL_MASK, name, nullptr);
    if (probe == nullptr) return false;
    freelocale(probe);
    return true;
}

TEST(ProcessEncodingsTest, OverrideMakesTheLocalSetUTF8WhenTheLocaleExists) {
    const SavedEncodingLabels saved;
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    InitializeEncoding("windows-1252", false);
    // The baseline for the case where en_US.UTF-8 is not installed: the override must then leave
    // the local label as it was without it.
    const std::string withoutOverride = GetLocalEncodingName();
    InitializeEncoding("windows-1252", true);
    // Undoes any change of locale made by the calls above, so that later tests start from the
    // earlier setting.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(GetZQVEncodingName(), "windows-1252");
    // The override stores the lower-case "utf-8", whereas a UTF-8 locale gives "UTF-8"; the next
    // check therefore accepts both spellings.
    EXPECT_EQ(GetLocalEncodingName(), LocaleExists("en_US.UTF-8") ? "utf-8" : withoutOverride);
    EXPECT_EQ(LocalEncodingIsUTF8(),
              GetLocalEncodingName() == "utf-8" || GetLocalEncodingName() == "UTF-8");
}

TEST(ProcessEncodingsTest, SavedLabelsBringBackWhetherTheLocalSetIsUTF8) {
    const Testing::ScopedLocale utf8("C.UTF-8", LC_CTYPE);
    ASSERT_TRUE(utf8.Active());
    {
        const SavedEncodingLabels saved;
        InitializeEncoding("UTF-8", false);
        ASSERT_TRUE(LocalEncodingIsUTF8());
        {
            // Saves a state in which the flag is true, so the restore is tested in both
            // directions: back to true here and back to false in the outer block.
            const SavedEncodingLabels inner;
            const Testing::ScopedLocale c("C", LC_CTYPE);
            InitializeEncoding("UTF-8", false);
            EXPECT_FALSE(LocalEncodingIsUTF8());
        }
        EXPECT_TRUE(LocalEncodingIsUTF8());
    }
    // The C.UTF-8 locale is still active at this point, so a false answer shows that the flag is
    // restored from the saved state and not worked out anew from the locale.
    EXPECT_FALSE(LocalEncodingIsUTF8());
}

} // namespace
