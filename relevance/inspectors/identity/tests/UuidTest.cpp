// Uuids from text and bytes, their forms and their ordering, end to end as relevance answers and
// through the conversion functions. Answers are checked under "C" and "C.UTF-8".
#include "relevance/inspectors/identity/Uuid.h"

#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks uuid parsing, printing and ordering by two routes: relevance expressions evaluated under
// a chosen locale, and direct calls of the conversion functions, where fields and flags can be
// inspected. Most expectations lead back to this one value. Its first eight bytes all differ, so a
// swapped or dropped byte changes the result.
const std::string kCanonical = "01234567-89ab-cdef-0123-456789abcdef";

// `text` is a whole relevance expression here, not the text of a uuid.
struct Case {
    std::string text;
    std::string answer;
};

class UuidAnswers : public testing::TestWithParam<const char*> {
protected:
    // The locale is in force while the expression is evaluated, and a locale that cannot be set is
    // reported as a failure.
    std::string Answer(const std::string& text) {
        Testing::ScopedLocale locale(GetParam());
        EXPECT_TRUE(locale.Active());
        return RelevanceAnswer(text);
    }
};

TEST_P(UuidAnswers, TextFormsThatParse) {
    // The same 32 digits in every form, so one expected text serves them all. Separators may split
    // a byte or be doubled, text before the brace is ignored, and "word" after the last digit ends
    // the uuid because 'w' is not a hexadecimal digit.
    const char* forms[] = {
        "01234567-89ab-cdef-0123-456789abcdef",
        "{01234567-89AB-CDEF-0123-456789ABCDEF}",
        "01 23 45 67 89 ab cd ef-01 23 45 67 89 ab cd ef",
        "0123456789abcdef0123456789abcdef",
        "0-1-2345--6789abcdef0123456789a b  cdef",
        "word {01234567-89ab-cdef-0123-456789abcdef}",
        "0123456789abcdef0123456789abcdef word",
        "0123456789abcdef0123456789abcdef-",
    };
    // Each form is checked twice, by its printed text and by equality with the canonical uuid, so
    // printing and comparing are tested separately.
    for (const char* form : forms) {
        EXPECT_EQ(Answer(std::string("uuid \"") + form + "\" as string"), kCanonical) << form;
        EXPECT_EQ(Answer(std::string("uuid \"") + form + "\" = uuid \"" + kCanonical + "\""),
                  "True")
            << form;
    }
    EXPECT_EQ(Answer("uuid \"" + kCanonical + "\" as hexadecimal"),
              "0123456789abcdef0123456789abcdef");
    // A round trip through the byte string, which also selects the "uuid" property that takes
    // bytes.
    EXPECT_EQ(Answer("uuid (uuid \"" + kCanonical + "\" as binary_string) as string"), kCanonical);
}

TEST_P(UuidAnswers, TextsThatDoNotParse) {
    // Braces that are unmatched, reversed or doubled come first, then 31 and 33 digits. "...ef a"
    // fails although "...ef word" parses, since 'a' counts as a 33rd digit even behind a space.
    // 'g' is no digit and '_' is no separator.
    const char* texts[] = {
        "{01234567-89ab-cdef-0123-456789abcdef",
        "01234567-89ab-cdef-0123-456789abcdef}",
        "}01234567-89ab-cdef-0123-456789abcdef{",
        "{{01234567-89ab-cdef-0123-456789abcdef}",
        "{01234567-89ab-cdef-0123-456789abcdef}}",
        "0123456789abcdef0123456789abcde",
        "0123456789abcdef0123456789abcdef0",
        "0123456789abcdef0123456789abcdef a",
        "0123456789abcdef0123456789abcdeg",
        "01234567_89ab-cdef-0123-456789abcdef",
        "",
    };
    for (const char* text : texts)
        EXPECT_EQ(Answer(std::string("uuid \"") + text + "\""), "evaluate: InvalidUUID") << text;
}

TEST_P(UuidAnswers, ByteStringsAndComparisons) {
    // Any 16 bytes are a uuid; 15 or 17 are not.
    EXPECT_EQ(Answer("uuid (\"abcdefghijklmnop\" as binary_string) as string"),
              "61626364-6566-6768-696a-6b6c6d6e6f70");
    // 'a' to 'o' are 15 bytes and 'a' to 'q' are 17, one on either side of the required length.
    EXPECT_EQ(Answer("uuid (\"abcdefghijklmno\" as binary_string)"), "evaluate: InvalidUUID");
    EXPECT_EQ(Answer("uuid (\"abcdefghijklmnopq\" as binary_string)"), "evaluate: InvalidUUID");
    EXPECT_EQ(Answer("uuid \"" + kCanonical + "\" = \"01234567-89AB-CDEF-0123-456789ABCDEF\""),
              "True");
    EXPECT_EQ(Answer("\"" + kCanonical + "\" = uuid \"" + kCanonical + "\""), "True");
    // A malformed string makes the comparison itself fail; it is not merely unequal, so "=" does
    // not answer False, nor "!=" True.
    EXPECT_EQ(Answer("uuid \"" + kCanonical + "\" = \"not a uuid\""), "evaluate: InvalidUUID");
    EXPECT_EQ(Answer("uuid \"" + kCanonical + "\" != \"not a uuid\""), "evaluate: InvalidUUID");
    // The ordering is that of the 16 bytes.
    const Case orders[] = {
        {"uuid \"00000000000000000000000000000001\" < uuid \"00000000000000000000000000000100\"",
         "True"},
        {"uuid \"ffffffff000000000000000000000000\" > uuid \"00000000ffffffffffffffffffffffff\"",
         "True"},
        {"uuid \"00000000000000000000000000000001\" <= \"00000000000000000000000000000001\"",
         "True"},
        {"\"00000000000000000000000000000002\" < uuid \"00000000000000000000000000000001\"",
         "False"},
        {"unique values of (uuid \"" + kCanonical + "\"; uuid \"" + kCanonical +
             "\"; uuid \"00000000000000000000000000000000\")",
         "00000000-0000-0000-0000-000000000000; " + kCanonical},
        {"multiplicities of unique values of (uuid \"" + kCanonical + "\"; uuid \"" + kCanonical +
             "\")",
         "2"},
        {"extrema of (uuid \"" + kCanonical + "\"; uuid \"00000000000000000000000000000000\")",
         "00000000-0000-0000-0000-000000000000, " + kCanonical},
    };
    // The first row would turn around if the last bytes were compared from the right: 00 01 must
    // come before 01 00. The second shows that the leading number outweighs all the rest and is
    // unsigned, as 0xffffffff would be negative otherwise. The set expressions need equality and
    // order together, to merge duplicates and to sort.
    for (const Case& c : orders)
        EXPECT_EQ(Answer(c.text), c.answer) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Locales, UuidAnswers, testing::Values("C", "C.UTF-8"));

// Passes both values of the flags where they are accepted and expects the same bytes each time.
TEST(UuidFunctions, ByteOrderFlagsDoNotChangeTheBytes) {
    const uuid u = StringAsUuid(UTF8String(kCanonical), true);
    // Copying the bytes 01 23 45 67 straight into the number would give 0x67452301 on a
    // little-endian host; the expected value shows that they are assembled by significance.
    EXPECT_EQ(u.time_low, 0x01234567u);
    EXPECT_EQ(u.time_mid, 0x89abu);
    EXPECT_EQ(u.time_hi_and_version, 0xcdefu);
    EXPECT_EQ(u.clock_seq_and_node[0], 0x01);
    EXPECT_EQ(UTF8Bytes(uuidToString(u, U8(""), true)), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(UTF8Bytes(UuidAsString(u, true)), kCanonical);
    EXPECT_EQ(UTF8Bytes(UuidAsString(u, false)), kCanonical);
    EXPECT_TRUE(StringAsUuid(UTF8String(kCanonical), false) == u);
    EXPECT_TRUE(BinaryStringAsUuid(UuidAsBinaryString(u)) == u);
    // The byte string is kept in a variable so that the view taken from it on the next line does
    // not outlive it.
    const binary_string asBytes = UuidAsBinaryString(u);
    const UStringRef<Binary8Bit> bytes = asBytes.Bytes();
    // The value contains no zero byte, so the plain literal on the right is compared at its full
    // 16 bytes.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "\x01\x23\x45\x67\x89\xab\xcd\xef\x01\x23\x45\x67\x89\xab\xcd\xef");
    // ADD_FAILURE is reached only if parsing returns normally. An exception of another type is not
    // caught here and fails the test as well.
    try {
        StringAsUuid(UTF8String("x"));
        ADD_FAILURE() << "no failure";
    } catch (const InvalidUUID& e) {
        const std::string message(reinterpret_cast<const char*>(e.Message().begin()),
                                  e.Message().Size());
        EXPECT_EQ(message,
                  "Invalid UUID string specified. Expected format: "
                  "\"xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx\", "
                  "\"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}\", or \"xx xx xx xx xx xx xx "
                  "xx-xx xx xx xx xx xx xx xx\", where 'x' represents a hexadecimal digit.");
    }
}

} // namespace
