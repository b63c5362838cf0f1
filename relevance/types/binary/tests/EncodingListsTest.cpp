// Byte strings tested against and converted from lists of named encodings.
#include "relevance/types/binary/EncodingLists.h"

#include "foundation/io/encodings/BinaryStringErrors.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "relevance/types/binary/tests/BinaryTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

// Checks byte strings against encoding names given singly or as lists separated by semicolons. The
// list functions, TestMultiEncoding and TranscodingMulti, go through the names until one fits,
// while TestEncoding and Transcoding take the whole text as one name. Converted text is compared
// as UTF-8 bytes, and failures by the exact type of the error. The name below, at 49 bytes, is one
// byte longer than an encoding value can hold; in a list it must be passed over like an unknown
// name.
const std::string tooLongName(49, 'x');

TEST(EncodingListsTest, IsUTF8EncodingIgnoresCaseOnly) {
    for (const char* name : {"UTF-8", "utf-8", "Utf8", "UTF8"})
        EXPECT_TRUE(IsUTF8Encoding(Str(name).Text())) << name;
    // The trailing space matters here: this function does not trim, whereas the list functions
    // trim each name before using it.
    for (const char* name : {"UTF_8", "UTF-8 ", "UTF-16", "", "unicode-1-1-utf-8"})
        EXPECT_FALSE(IsUTF8Encoding(Str(name).Text())) << name;
}

TEST(EncodingListsTest, RepresentableInTriesEachNameInTurn) {
    const struct {
        std::string names;
        std::string bytes;
        bool fits;
    } cases[] = {
        // The unknown first name is passed over, the second is trimmed and recognised.
        {"no-such-set; UTF-8", "abc", true},
        // The empty piece after the separator is skipped, not taken as a name.
        {"UTF-8;", "\xFF", false},
        {"utf8", "caf\xC3\xA9", true},
        {"UTF-8", "", true},
        {"ISO-8859-1", "\xFF", true},
        {"US-ASCII", "\x80", false},
        {"US-ASCII; ISO-8859-1", "\x80", true},
        {"  ISO-8859-1\t", "\xE9", true},
        {tooLongName + ";UTF-8", "abc", true},
        {tooLongName, "abc", false},
        {"", "abc", false},
        {" ; ;", "abc", false},
        // Another name of UTF-8 opens a converter that copies; malformed bytes still do not fit.
        {"unicode-1-1-utf-8", "\xFF", false},
        {"unicode-1-1-utf-8", "\xC3\xA9", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bool(TestMultiEncoding(Str(c.names), Binary(c.bytes))), c.fits) << c.names;
}

TEST(EncodingListsTest, RepresentationInGivesTheTextOfTheFirstNameThatFits) {
    const struct {
        const char* names;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"UTF-8; ISO-8859-1", "\xE9", "\xC3\xA9"},
        {"UTF-8; ISO-8859-1", "\xC3\xA9", "\xC3\xA9"},
        {"ISO-8859-1; UTF-8", "\xC3\xA9", "\xC3\x83\xC2\xA9"},
        {"no-such-set;;windows-1252", "\x80", "\xE2\x82\xAC"},
        {"UTF-8", "", ""},
    };
    // The order of names decides the text. A lone 0xE9 is malformed UTF-8 and falls through to
    // ISO-8859-1, but C3 A9 fits both: UTF-8 first keeps it as one character, ISO-8859-1 first
    // turns each byte into a character of its own, four bytes in all.
    for (const auto& c : cases)
        EXPECT_EQ(BytesOf(TranscodingMulti(Str(c.names), Binary(c.bytes))), c.text) << c.names;

    for (const char* names : {"US-ASCII; UTF-8", "no-such-set", "", ";"}) {
        try {
            TranscodingMulti(Str(names), Binary("\xFF"));
            ADD_FAILURE() << "no error for " << names;
        } catch (const UnrepresentableBinaryString& e) {
            // The handler also catches derived errors, so typeid on the reference compares the
            // thrown object's own type and demands the plain one.
            EXPECT_EQ(typeid(e), typeid(UnrepresentableBinaryString)) << names;
        }
    }
}

TEST(EncodingListsTest, SingleNameForms) {
    EXPECT_TRUE(TestEncoding(Str("ISO-8859-1"), Binary("\xE9")));
    EXPECT_TRUE(TestEncoding(Str("UTF8"), Binary("abc")));
    EXPECT_FALSE(TestEncoding(Str("UTF-8"), Binary("\xE9")));
    EXPECT_FALSE(TestEncoding(Str(""), Binary("abc")));
    // The separator is not split on here, so the text is a single name that matches no encoding,
    // though "abc" would fit either part.
    EXPECT_FALSE(TestEncoding(Str("UTF-8;ISO-8859-1"), Binary("abc")));
    EXPECT_FALSE(TestEncoding(Str("no-such-set"), Binary("abc")));

    EXPECT_EQ(BytesOf(Transcoding(Str("ISO-8859-1"), Binary("\xE9"))), "\xC3\xA9");
    EXPECT_EQ(BytesOf(Transcoding(Str("utf-8"), Binary("abc"))), "abc");

    const struct {
        const char* name;
        std::string bytes;
        // Held by reference because type_info objects cannot be copied.
        const std::type_info& error;
    } failures[] = {
        {"", "abc", typeid(UnrepresentableBinaryStringEncoding)},
        {"UTF-8;ISO-8859-1", "abc", typeid(UnrepresentableBinaryStringEncoding)},
        {"UTF-8", "\xFF", typeid(UnrepresentableBinaryStringU8)},
        {"US-ASCII", "\xFF", typeid(UnrepresentableBinaryString)},
        {"no-such-set", "abc", typeid(UnrepresentableBinaryString)},
    };
    // An empty name or one with a separator gives the encoding error, malformed UTF-8 its own
    // error, and an unknown name the same plain error as bytes that do not fit.
    for (const auto& f : failures) {
        try {
            Transcoding(Str(f.name), Binary(f.bytes));
            ADD_FAILURE() << "no error for " << f.name;
        } catch (const UnrepresentableBinaryString& e) {
            EXPECT_EQ(typeid(e), f.error) << f.name;
        }
    }
}

} // namespace
