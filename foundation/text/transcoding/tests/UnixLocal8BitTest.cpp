// Local 8-bit text in three locales: C.UTF-8 (fast paths, no checking of UTF-8 copies), C (US-ASCII
// through the C library) and an ISO-8859-1 locale that the tests generate with localedef. Each
// test sets the locale itself and restores the previous one.
#include "foundation/text/transcoding/UnixLocal8Bit.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "foundation/text/transcoding/LocalString.h"
#include "foundation/text/transcoding/Transcoder.h"
#include "foundation/text/transcoding/tests/TranscodingTestSupport.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace UnixPlatform;

namespace {

// Relabels the string's bytes as local text without converting them. The view keeps the string's
// length, so NULs inside count, and it must not outlive the string; a temporary argument lasts
// until the end of the full expression, which is enough for a nested conversion call.
UStringRef<Local8Bit> Local(const std::string& bytes) {
    return EncodingCast<UStringRef<Local8Bit>>(bytes);
}

// The returned std::string has its own copy, so the argument may be a temporary conversion result.
std::string BytesOf(const AutoUString<Local8Bit>& text) {
    return EncodingCast<std::string>(text.Ref());
}
std::string BytesOf(const AutoUString<UTF8>& text) {
    return EncodingCast<std::string>(text.Ref());
}

UStringRef<UTF8> UTF8View(const std::string& bytes) {
    return EncodingCast<UStringRef<UTF8>>(bytes);
}

class LocaleTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from this function only, not from the SetUp that called it. The test body
    // is still left out, but a SetUp that did more work after Use would carry on with the wrong
    // locale, so Use goes last.
    void Use(const char* name) {
        if (!locale_.Use(name)) GTEST_SKIP() << "the locale " << name << " is not available";
    }

    // Declared before anything that sets LOCPATH, so that the locale is restored after it.
    Testing::ScopedLocale locale_;
};

class Local8BitInCLocale : public LocaleTest {
protected:
    void SetUp() override { Use("C"); }
};

class Local8BitInUTF8Locale : public LocaleTest {
protected:
    void SetUp() override { Use("C.UTF-8"); }
};

// An ISO-8859-1 locale generated once for the suite into a temporary folder.
class Local8BitInLatin1Locale : public LocaleTest {
protected:
    // Serves both as the folder that localedef writes and as the locale name, because the C
    // library looks for a folder of that name under LOCPATH.
    static constexpr const char* name = "en_US.ISO-8859-1";

    // Runs once before the suite's first test, as generating a locale is too much work to repeat
    // for each one.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<Testing::TemporaryFolder>();
        const std::string command =
            "localedef -i en_US -f ISO-8859-1 '" + folder_->Child(name) + "' >/dev/null 2>&1";
        // The status decides nothing; SetUp looks for the generated LC_CTYPE file instead, and
        // skips the test when it is absent.
        [[maybe_unused]] const int status = std::system(command.c_str());
    }
    static void TearDownTestSuite() { folder_.reset(); }

    // The order matters: LOCPATH must point at the folder before Use asks for the locale, or the C
    // library would search elsewhere. The skip returns from SetUp itself, so neither step runs
    // without the file.
    void SetUp() override {
        if (!std::filesystem::exists(folder_->Child(name) + "/LC_CTYPE"))
            GTEST_SKIP() << "localedef could not generate an ISO-8859-1 locale";
        environment_.Set("LOCPATH", folder_->Path());
        Use(name);
    }

    // Static because googletest makes a new fixture object for each test, while the folder has to
    // last for the whole suite.
    static std::unique_ptr<Testing::TemporaryFolder> folder_;
    Testing::ScopedEnvironment environment_;
};

std::unique_ptr<Testing::TemporaryFolder> Local8BitInLatin1Locale::folder_;

// Every byte but NUL, in order.
std::string AllNonZeroBytes() {
    std::string bytes;
    // The counter is an int so that it can reach 256 and end the loop; an unsigned char would wrap
    // to 0. The result has 255 bytes.
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

} // namespace

// "UTF-16" shares its first four characters with "UTF-8", so a match on the prefix alone would
// fail here.
TEST(UnixLocal8Bit, UTF8IsRecognisedUnderBothSpellingsInAnyCase) {
    struct Case {
        const char* name;
        bool utf8;
    };
    for (const Case& c : {Case{"UTF-8", true}, Case{"utf-8", true}, Case{"UTF8", true},
                          Case{"utf8", true}, Case{"UTF-16", false}, Case{"ISO-8859-1", false},
                          Case{"ANSI_X3.4-1968", false}, Case{"", false}})
        EXPECT_EQ(NamesUTF8(IANANamedTextEncoding(c.name)), c.utf8) << c.name;
}

TEST_F(Local8BitInCLocale, CodeSetIsUSAsciiUnderItsSystemName) {
    // Compares the text of the name, whereas the next check goes through the encoding's own
    // equality, which accepts the alias "us-ascii" for the same set.
    EXPECT_EQ(std::string(IANAEncodingName(Local8Bit{}).CString()), "ANSI_X3.4-1968");
    EXPECT_TRUE(IANAEncodingName(Local8Bit{}) == IANANamedTextEncoding("us-ascii"));
    EXPECT_FALSE(Local8BitIsUTF8());
}

TEST_F(Local8BitInCLocale, AsciiConvertsInEveryDirection) {
    EXPECT_EQ(BytesOf(ToUTF8(Local("path/to file"))), "path/to file");
    EXPECT_EQ(UnitsIn(ToUTF16(Local("ab")).Ref()), (UnitsOf<UTF16>{'a', 'b'}));
    EXPECT_EQ(UnitsIn(ToUTF32(Local("ab")).Ref()), (UnitsOf<UTF32>{'a', 'b'}));
    EXPECT_EQ(BytesOf(ToLocal8Bit(UTF8View("ab"))), "ab");
    // The braces build a temporary vector that lives until the conversion has returned. ViewOf
    // needs its explicit encoding, which cannot be deduced from the vector type.
    EXPECT_EQ(BytesOf(ToLocal8Bit(ViewOf<UTF16>({'a', 'b'}))), "ab");
    EXPECT_EQ(BytesOf(ToLocal8Bit(ViewOf<UTF32>({'a', 'b'}))), "ab");
}

// The leading 'a' is decodable, yet the call throws instead of returning the part before the bad
// byte.
TEST_F(Local8BitInCLocale, BytesTheLocaleCannotDecodeFail) {
    const std::string bytes = "a\xE9";
    EXPECT_THROW(ToUTF8(Local(bytes)), MultiByteToWideConvertError);
    EXPECT_THROW(ToUTF16(Local(bytes)), MultiByteToWideConvertError);
    EXPECT_THROW(ToUTF32(Local(bytes)), MultiByteToWideConvertError);
    EXPECT_THROW(ToNativeUnicode(Local(bytes)), MultiByteToWideConvertError);
}

// These texts are well-formed Unicode; what fails is the step into the locale's character set,
// hence an exception type other than that for malformed input.
TEST_F(Local8BitInCLocale, CharactersTheLocaleCannotHoldFail) {
    EXPECT_THROW(ToLocal8Bit(UTF8View("caf\xC3\xA9")), WideToMultiByteConvertError);
    EXPECT_THROW(ToLocal8Bit(ViewOf<UTF16>({'c', 0xE9})), WideToMultiByteConvertError);
    EXPECT_THROW(ToLocal8Bit(ViewOf<UTF32>({'c', 0x20AC})), WideToMultiByteConvertError);
    EXPECT_THROW(FromNativeUnicode(ViewOf<UTF32>({0xE9})), WideToMultiByteConvertError);
    EXPECT_THROW(MakeLocalString(UTF8View("\xC3\xA9")), WideToMultiByteConvertError);
}

// The exception type shows which step refused: decoding the Unicode source comes first, so a stray
// FF or a lone surrogate does not reach the C library.
TEST_F(Local8BitInCLocale, MalformedUnicodeIsRefusedBeforeTheSystemConversion) {
    EXPECT_THROW(ToLocal8Bit(UTF8View("a\xFF")), InvalidTextEncoding);
    EXPECT_THROW(ToLocal8Bit(ViewOf<UTF16>({0xD800})), InvalidTextEncoding);
}

TEST_F(Local8BitInCLocale, EmbeddedNulsAndWhatFollowsThemAreKept) {
    // The length is given because construction from a plain C string would stop at the first NUL.
    // The text has a single NUL and two adjacent ones, so a conversion that works from one NUL to
    // the next must also cope with an empty piece.
    const std::string local("a\0b\0\0c", 6);
    EXPECT_EQ(BytesOf(ToUTF8(Local(local))), local);
    EXPECT_EQ(UnitsIn(ToNativeUnicode(Local(local)).Ref()),
              (UnitsOf<UTF32>{'a', 0, 'b', 0, 0, 'c'}));
    EXPECT_EQ(BytesOf(FromNativeUnicode(ViewOf<UTF32>({0, 'x', 0}))), std::string("\0x\0", 3));
    EXPECT_EQ(BytesOf(ToLocal8Bit(UTF8View(local))), local);
}

TEST_F(Local8BitInCLocale, EmptyTextStaysEmpty) {
    EXPECT_TRUE(ToUTF8(Local("")).IsEmpty());
    EXPECT_TRUE(ToUTF16(Local("")).IsEmpty());
    EXPECT_TRUE(ToUTF32(Local("")).IsEmpty());
    EXPECT_TRUE(ToLocal8Bit(UStringRef<UTF8>()).IsEmpty());
    EXPECT_TRUE(ToLocal8Bit(UStringRef<UTF16>()).IsEmpty());
    EXPECT_TRUE(ToLocal8Bit(UStringRef<UTF32>()).IsEmpty());
}

// The same bytes pass or fail by target: to and from UTF-8 they are copied, but UTF-16 and UTF-32
// need them decoded. 0xDC00 is a low surrogate without its high one, and 0x110000 is the first
// value past Unicode.
TEST_F(Local8BitInUTF8Locale, UTF8CopiesPassMalformedBytesWhileOtherEncodingsRefuseThem) {
    const std::string malformed = "a\xFF\xC0";
    EXPECT_TRUE(Local8BitIsUTF8());
    EXPECT_EQ(BytesOf(ToUTF8(Local(malformed))), malformed);
    EXPECT_EQ(BytesOf(ToLocal8Bit(UTF8View(malformed))), malformed);
    EXPECT_THROW(ToUTF16(Local(malformed)), InvalidTextEncoding);
    EXPECT_THROW(ToUTF32(Local(malformed)), InvalidTextEncoding);
    EXPECT_THROW(ToLocal8Bit(ViewOf<UTF16>({0xDC00})), InvalidTextEncoding);
    EXPECT_THROW(ToLocal8Bit(ViewOf<UTF32>({0x110000})), InvalidTextEncoding);
}

TEST_F(Local8BitInUTF8Locale, UnicodeTextIsItsUTF8Bytes) {
    const std::string bytes = "\xC3\xA9\xF0\x9F\x98\x80";
    // The four-byte character is U+1F600. Less 0x10000 that is 0xF600, whose upper ten bits 0x3D
    // give D83D and lower ten bits 0x200 give DE00.
    EXPECT_EQ(UnitsIn(ToUTF16(Local(bytes)).Ref()), (UnitsOf<UTF16>{0xE9, 0xD83D, 0xDE00}));
    EXPECT_EQ(UnitsIn(ToUTF32(Local(bytes)).Ref()), (UnitsOf<UTF32>{0xE9, 0x1F600}));
    EXPECT_EQ(BytesOf(ToLocal8Bit(ViewOf<UTF16>({0xE9, 0xD83D, 0xDE00}))), bytes);
    EXPECT_EQ(BytesOf(ToLocal8Bit(ViewOf<UTF32>({0xE9, 0x1F600}))), bytes);
    // The general template must agree with the named functions for local text in both directions.
    EXPECT_EQ(BytesOf(Transcode<UTF8, Local8Bit>(Local(bytes))), bytes);
    EXPECT_EQ(BytesOf(Transcode<Local8Bit, UTF8>(UTF8View(bytes))), bytes);
}

TEST_F(Local8BitInUTF8Locale, MakeLocalStringTerminatesTheTextInPlace) {
    AutoNullTerminated<Local8Bit> local = MakeLocalString(UTF8View("0123456789"));
    // Fatal on a mismatch, because the checks below index the text by this length. The ten units
    // do not count the terminator, which sits at index 10, within the capacity.
    ASSERT_EQ(local.SizeInUnits(), 10u);
    EXPECT_EQ(local.CapacityInUnits(), 64u);
    EXPECT_EQ(std::string(local.begin()), "0123456789");
    EXPECT_EQ(local.begin()[10], '\0');
    const CopiedUString<UTF8> copied(UTF8View("abc"));
    // The encoding is spelled out so that the owning string can convert to the view the function
    // takes.
    EXPECT_EQ(std::string(MakeLocalString<UTF8>(copied).begin()), "abc");
}

TEST_F(Local8BitInUTF8Locale, EmptyTextStaysEmpty) {
    EXPECT_TRUE(ToUTF8(Local("")).IsEmpty());
    EXPECT_TRUE(ToUTF16(Local("")).IsEmpty());
    EXPECT_TRUE(ToLocal8Bit(UStringRef<UTF16>()).IsEmpty());
    EXPECT_TRUE(ToLocal8Bit(UStringRef<UTF32>()).IsEmpty());
}

// Latin-1 byte values equal their code points, so the expected UTF-32 text is simply the bytes
// widened. NUL is not in the input.
TEST_F(Local8BitInLatin1Locale, EveryByteConvertsToItsCodePointAndBack) {
    EXPECT_TRUE(IANAEncodingName(Local8Bit{}) == IANANamedTextEncoding("ISO-8859-1"));
    EXPECT_FALSE(Local8BitIsUTF8());
    const std::string bytes = AllNonZeroBytes();
    UnitsOf<UTF32> codePoints;
    // With a plain char, which may be signed, byte E9 could widen to 0xFFFFFFE9 instead of 0xE9.
    for (unsigned char b : bytes)
        codePoints.push_back(b);
    EXPECT_EQ(UnitsIn(ToUTF32(Local(bytes)).Ref()), codePoints);
    EXPECT_EQ(UnitsIn(ToUTF16(Local(bytes)).Ref()),
              UnitsOf<UTF16>(codePoints.begin(), codePoints.end()));
    AutoUString<UTF8> utf8 = ToUTF8(Local(bytes));
    // The expected UTF-8 comes from the converter that does not involve the locale: 127 single
    // bytes and 128 pairs, 383 bytes in all.
    EXPECT_EQ(UnitsIn(utf8.Ref()),
              UnitsIn(Transcode<UTF8, UTF32>(ViewOf<UTF32>(codePoints)).Ref()));
    EXPECT_EQ(BytesOf(ToLocal8Bit(utf8.Ref())), bytes);
    EXPECT_EQ(BytesOf(ToLocal8Bit(ViewOf<UTF32>(codePoints))), bytes);
}

// 0x100 is the first code point past Latin-1, and C5 93 is U+0153. Nothing is replaced by a
// similar letter or a question mark; the call throws.
TEST_F(Local8BitInLatin1Locale, CharactersOutsideLatin1Fail) {
    EXPECT_THROW(ToLocal8Bit(UTF8View("\xE2\x82\xAC")), WideToMultiByteConvertError);
    EXPECT_THROW(ToLocal8Bit(ViewOf<UTF16>({0x20AC})), WideToMultiByteConvertError);
    EXPECT_THROW(ToLocal8Bit(ViewOf<UTF32>({0x100})), WideToMultiByteConvertError);
    EXPECT_THROW(MakeLocalString(UTF8View("\xC5\x93")), WideToMultiByteConvertError);
}

// A std::string counts as text in the locale's encoding, so Convert turns the two bytes C3 A9 into
// the one byte E9 and back again.
TEST_F(Local8BitInLatin1Locale, ByteStringsAndTerminatedStringsHoldLatin1) {
    EXPECT_EQ(Convert<std::string>(UTF8View("caf\xC3\xA9")), "caf\xE9");
    const AutoUString<UTF8> owned = MakeUString(UTF8View("\xC3\xBF"));
    EXPECT_EQ(Convert<std::string>(owned), "\xFF");
    EXPECT_EQ(BytesOf(Convert<AutoUString<UTF8>>(std::string("caf\xE9"))), "caf\xC3\xA9");
    // The std::string copies the text before the temporary holding it is destroyed. Five UTF-8
    // bytes become three.
    EXPECT_EQ(std::string(MakeLocalString(UTF8View("\xC3\xA9t\xC3\xA9")).begin()), "\xE9t\xE9");
}
