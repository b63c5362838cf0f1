// The typed client-setting readers: numbers and booleans with their corrections written back
// (value only, the effective date kept), file locations, and the effective-date functions, under
// each locale a service may run in.
#include "agent/settings/options/SettingValueReaders.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/FileFormatCoding.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/text/grammar/ParsingFailure.h"
#include "foundation/text/timeparse/TimeTextErrors.h"
#include "testing/ScopedLocale.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Drives the typed setting readers and writers through the settings file and the client store
// behind it. A test puts one setting in place, calls a reader or writer, then compares the
// returned flag, the value handed back and the text left in the store. The tests share one setting
// name, so each begins by storing over whatever came before. The helpers turn a missing setting or
// date into marked text, which lets one string comparison cover both presence and content.
const char* const kName = "_ZELClient_Test_Value";
const char* const kDate = "Fri, 03 Jan 2003 10:20:30 -0500";
// 10:20:30 at -0500 is 15:20:30 at +0000; the date reader hands back this second form, so the
// comparisons use it.
const char* const kDateInUTC = "Fri, 03 Jan 2003 15:20:30 +0000";

class SettingValueReadersTest : public ConfigFilesFixture,
                                public ::testing::WithParamInterface<const char*> {
protected:
    // A locale that cannot be set is a fatal failure here, and the test body then does not run
    // under the wrong locale.
    void SetUp() override { ASSERT_TRUE(locale.Use(GetParam())); }

    // Replaces the agent's settings file with `name` holding `value` (no effective date), or
    // with no setting at all, and has it parsed again. A value too long for the file coding is
    // written as it stands.
    void Store(const char* value) { Store(value, value ? std::strlen(value) : 0); }
    // The explicit length lets a value carry a NUL byte, which strlen would cut: "42\0x" with
    // length 4 keeps all four bytes.
    void Store(const char* value, std::size_t length) {
        const std::string content =
            value != nullptr ? ClientSettingText(kName, std::string_view(value, length)) : "";
        Replace(paths.client, content);
        // The file was replaced behind the store, so it is marked for parsing again before the
        // parse; otherwise a read could still see the value of the previous case.
        SetConfigFileToReparse();
        ReparseConfigFile();
    }
    // Stores `value` dated now, then gives it the effective date kDate.
    static void StoreDated(const char* value) {
        // The setting has to exist before it can be dated. A failed ASSERT leaves only this
        // helper, not the calling test, so callers check the date themselves.
        ASSERT_TRUE(SetSettingValueString(StdToUTF8Ref(kName), StdToUTF8Ref(value)));
        ASSERT_TRUE(SetSettingDateString(StdToUTF8Ref(kName), StdToUTF8Ref(kDate)));
    }
    static std::string Stored() {
        bool found = false;
        const auto value = ZELClientSettingStore().GetString(StdToUTF8Ref(kName), found);
        return found ? UTF8ToStd(value) : "<none>";
    }
    static std::string Date(bool* found = nullptr) {
        AutoUString<UTF8> text = StdToUTF8("<untouched>");
        bool present = false;
        const bool dated = GetSettingDateString(StdToUTF8Ref(kName), text, present);
        if (found) *found = present;
        return dated ? UTF8ToStd(text) : "<none:" + UTF8ToStd(text) + ">";
    }

    Testing::ScopedLocale locale;
};

struct NumericCase {
    // One row: the stored text, the limits and default passed in, then the expected value, return
    // flag and stored text after the read.
    const char* stored; // null: absent
    std::uint32_t minimum, maximum, defaultValue;
    std::uint32_t read;
    bool result;
    const char* afterwards;
};

TEST_P(SettingValueReadersTest, NumbersAreReadAndCorrectedInTheStore) {
    // The settings file holds values of up to 3072 bytes; a longer one reads as missing.
    const std::string digits(3000, '7');
    const std::string tooLong(10000, '7');
    // The number passes the 32-bit range long before the trailing "x", so this reads as too large
    // and gives the maximum, whereas the short "4x" gives the default.
    const std::string digitsThenWord = "12" + std::string(2900, '0') + "x";
    // A leading space is accepted and kept, but a trailing space, a tab or a sign makes the text
    // no number. Too small or too large goes to the nearer limit: 0 becomes 1 and 1000 becomes
    // 100. Empty or blank text gives the default without being rewritten. The default is held to
    // the limits too: "word" with minimum 20 and default 10 gives 20.
    const NumericCase cases[] = {
        {nullptr, 1, 100, 10, 10, false, "<none>"},
        {" 42", 1, 100, 10, 42, true, " 42"},
        {"42", 1, 100, 10, 42, true, "42"},
        {"42 ", 1, 100, 10, 10, true, "10"},
        {"0", 1, 100, 10, 1, true, "1"},
        {"1000", 1, 100, 10, 100, true, "100"},
        {"100", 1, 100, 10, 100, true, "100"},
        {"", 1, 100, 10, 10, true, ""},
        {"   ", 1, 100, 10, 10, true, "   "},
        {"4x", 1, 100, 10, 10, true, "10"},
        {"-4", 1, 100, 10, 10, true, "10"},
        {"+4", 1, 100, 10, 10, true, "10"},
        {"\t42", 1, 100, 10, 10, true, "10"},
        {"word", 1, 100, 10, 10, true, "10"},
        {"word", 20, 100, 10, 20, true, "20"},
        {"4294967296", 0, 4294967295u, 5, 4294967295u, true, "4294967295"},
        {"4294967295", 0, 4294967295u, 5, 4294967295u, true, "4294967295"},
        {"99999999999999999999999", 0, 4294967295u, 5, 4294967295u, true, "4294967295"},
        {digits.c_str(), 1, 100, 10, 100, true, "100"},
        {tooLong.c_str(), 1, 100, 10, 10, false, "<none>"},
        {digitsThenWord.c_str(), 1, 4294967295u, 10, 4294967295u, true, "4294967295"},
    };
    for (const NumericCase& c : cases) {
        Store(c.stored);
        // Lies outside what the rows expect, so a reader that fails to assign its output is
        // noticed even when the setting is absent.
        std::uint32_t value = 12345;
        const std::string label = c.stored ? std::string(c.stored).substr(0, 30) : "<absent>";
        EXPECT_EQ(GetSettingValueNumeric(StdToUTF8Ref(kName), value, c.minimum, c.maximum,
                                         c.defaultValue),
                  c.result)
            << label;
        EXPECT_EQ(value, c.read) << label;
        EXPECT_EQ(Stored(), c.afterwards) << label;
    }
}

TEST_P(SettingValueReadersTest, ANulByteEndsTheNumber) {
    // Only the "42" before the NUL counts, and since it is within the limits the stored bytes,
    // including those after the NUL, stay as they are.
    Store("42\0x", 4);
    std::uint32_t value = 0;
    EXPECT_TRUE(GetSettingValueNumeric(StdToUTF8Ref(kName), value, 1, 100, 10));
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(Stored(), std::string("42\0x", 4));
    // The literal is split because "\05" would be read as a single octal escape instead of a NUL
    // followed by the digit 5.
    Store("\0"
          "5",
          2);
    EXPECT_TRUE(GetSettingValueNumeric(StdToUTF8Ref(kName), value, 1, 100, 10));
    EXPECT_EQ(value, 10u) << "no digit before the NUL: the default, nothing written";
    EXPECT_EQ(Stored(), std::string("\0"
                                    "5",
                                    2));
}

TEST_P(SettingValueReadersTest, ACorrectionKeepsTheEffectiveDate) {
    // One text for each kind of correction: below the minimum, above the maximum and not a number.
    for (const char* text : {"0", "1000", "42 "}) {
        Store(nullptr);
        StoreDated(text);
        ASSERT_EQ(Date(), kDateInUTC);
        std::uint32_t value = 0;
        EXPECT_TRUE(GetSettingValueNumeric(StdToUTF8Ref(kName), value, 1, 100, 10));
        // Proves that a correction was really written; without it the date check would also pass
        // for a reader that wrote nothing.
        EXPECT_NE(Stored(), text);
        EXPECT_EQ(Date(), kDateInUTC) << text;
    }
}

TEST_P(SettingValueReadersTest, BooleansReadZeroAndOneAndRewriteTheRest) {
    struct Case {
        const char* stored;
        bool defaultValue;
        bool read;
        bool result;
        const char* afterwards;
    };
    // A number other than 0 and 1 is true whatever the default, so "7" becomes "1". Text that is
    // no number takes the default and is rewritten as its digit, while an empty value takes the
    // default and stays empty.
    const Case cases[] = {
        {"0", true, false, true, "0"},
        {"1", false, true, true, "1"},
        {"7", false, true, true, "1"},
        {"7", true, true, true, "1"},
        {"yes", true, true, true, "1"},
        {"yes", false, false, true, "0"},
        {"", true, true, true, ""},
        {"", false, false, true, ""},
        {nullptr, true, true, false, "<none>"},
        {nullptr, false, false, false, "<none>"},
    };
    for (const Case& c : cases) {
        Store(c.stored);
        // Starts as the opposite of the expected value, so the check fails if the reader does not
        // assign it.
        bool value = !c.read;
        const char* label = c.stored ? c.stored : "<absent>";
        EXPECT_EQ(GetSettingValueBoolean(StdToUTF8Ref(kName), value, c.defaultValue), c.result)
            << label;
        EXPECT_EQ(value, c.read) << label << " default " << c.defaultValue;
        EXPECT_EQ(Stored(), c.afterwards) << label;
    }
}

TEST_P(SettingValueReadersTest, WritersStoreDecimalTextAndDigits) {
    Store(nullptr);
    EXPECT_TRUE(SetSettingValueNumeric(StdToUTF8Ref(kName), 4294967295u));
    EXPECT_EQ(Stored(), "4294967295");
    EXPECT_TRUE(SetSettingValueBoolean(StdToUTF8Ref(kName), true));
    EXPECT_EQ(Stored(), "1");
    EXPECT_TRUE(SetSettingValueBoolean(StdToUTF8Ref(kName), false));
    EXPECT_EQ(Stored(), "0");
}

TEST_P(SettingValueReadersTest, StringsAreLeftAloneWhenMissing) {
    Store(nullptr);
    AutoUString<UTF8> text = StdToUTF8("kept");
    // Starts as true so that the reader has to clear it.
    bool found = true;
    EXPECT_FALSE(GetSettingValueString(StdToUTF8Ref(kName), text, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(UTF8ToStd(text), "kept");
    // The two bytes are one UTF-8 character, which must come through unchanged under the "C"
    // locale as well.
    Store("caf\xc3\xa9");
    EXPECT_TRUE(GetSettingValueString(StdToUTF8Ref(kName), text, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(UTF8ToStd(text), "caf\xc3\xa9");
}

TEST_P(SettingValueReadersTest, FileLocationsFallBackToTheDefault) {
    Store(nullptr);
    const FileLocation fallback(U8("/var/fallback"));
    FileLocation location(U8("/somewhere"));
    // Unlike the string reader, this one overwrites its output when the setting is missing: it
    // returns false, yet the location becomes the fallback.
    EXPECT_FALSE(GetSettingValueFileLocation(StdToUTF8Ref(kName), location, fallback));
    EXPECT_EQ(UTF8ToStd(location.PathRef()), "/var/fallback");
    ASSERT_TRUE(SetSettingValueFileLocation(StdToUTF8Ref(kName), FileLocation(U8("/opt/zel"))));
    EXPECT_TRUE(GetSettingValueFileLocation(StdToUTF8Ref(kName), location, fallback));
    EXPECT_EQ(UTF8ToStd(location.PathRef()), "/opt/zel");
}

TEST_P(SettingValueReadersTest, DatesOfMissingAndUndatedSettings) {
    Store(nullptr);
    bool found = true;
    EXPECT_EQ(Date(&found), "<none:<untouched>>");
    EXPECT_FALSE(found);
    EXPECT_FALSE(SetSettingDateString(StdToUTF8Ref(kName), StdToUTF8Ref(kDate)));
    EXPECT_EQ(Stored(), "<none>") << "a date never creates a setting";
    EXPECT_EQ(Date(&found), "<none:<untouched>>");
    EXPECT_FALSE(found);

    // A present setting without a date still gives no date text, but reports itself as found; that
    // flag is what tells it from a missing one.
    Store("5");
    EXPECT_EQ(Date(&found), "<none:<untouched>>");
    EXPECT_TRUE(found);
    EXPECT_TRUE(SetSettingDateString(StdToUTF8Ref(kName), StdToUTF8Ref(kDate)));
    EXPECT_EQ(Date(&found), kDateInUTC);
    EXPECT_TRUE(found);
    EXPECT_EQ(Stored(), "5");
}

TEST_P(SettingValueReadersTest, AnUnreadableDateTextThrowsAndChangesNothing) {
    Store(nullptr);
    StoreDated("5");
    // The two failures differ in type: text that is no date at all, and a readable date that lacks
    // its zone. The date set before must survive both.
    EXPECT_THROW(SetSettingDateString(StdToUTF8Ref(kName), U8("not a date")), ParsingFailure);
    EXPECT_THROW(SetSettingDateString(StdToUTF8Ref(kName), U8("Fri, 03 Jan 2003 10:20:30")),
                 NoTimeZone);
    EXPECT_EQ(Date(), kDateInUTC);
}

// Runs each test once per locale name, so a result that depended on the locale would show in one
// of the two runs.
INSTANTIATE_TEST_SUITE_P(Locales, SettingValueReadersTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
