// Whole-text conversion between UTF-8 and named character sets.
#include "foundation/text/charset/IANATranscoder.h"

#include "foundation/text/charset/tests/CharsetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(IANATranscoderTest, FromUTF8IntoTheTargetSet) {
    const Transcoder<IANANamedTextEncoding, UTF8> toLatin1(IANANamedTextEncoding("latin1"));
    AutoUString<IANANamedTextEncoding> text =
        toLatin1(ViewOf(std::string("caf\xC3\xA9")), CharacterSet::Stop);
    EXPECT_EQ(BytesOf(text), "caf\xE9");
    EXPECT_EQ(LabelOf(text), "ISO_8859-1:1987");
    EXPECT_TRUE(text.Encoding() == IANANamedTextEncoding("ISO-8859-1"));
}

TEST(IANATranscoderTest, ActionDecidesAboutCharactersTheSetLacks) {
    const Transcoder<IANANamedTextEncoding, UTF8> toAscii(IANANamedTextEncoding("US-ASCII"));
    const std::string text = "a\xC3\xA9";
    EXPECT_EQ(BytesOf(toAscii(ViewOf(text), CharacterSet::Substitute)), "a?");
    EXPECT_EQ(BytesOf(toAscii(ViewOf(text), CharacterSet::Escape)), "a{U+00E9}");
    try {
        toAscii(ViewOf(text), CharacterSet::Stop);
        FAIL() << "converted a character US-ASCII lacks";
    } catch (const CharacterSetResult& e) {
        EXPECT_EQ(e.ErrorCode(), U_INVALID_CHAR_FOUND);
        EXPECT_EQ(e.InvalidInput(), "\\x00E9");
    }
}

TEST(IANATranscoderTest, MalformedUTF8ThrowsUnlessEscaped) {
    const Transcoder<IANANamedTextEncoding, UTF8> toLatin1(IANANamedTextEncoding("ISO-8859-1"));
    const std::string malformed = "a\xC3(";
    for (auto action : {CharacterSet::Stop, CharacterSet::Substitute}) {
        try {
            toLatin1(ViewOf(malformed), action);
            FAIL() << "converted malformed UTF-8 under action " << action;
        } catch (const CharacterSetResult& e) {
            EXPECT_EQ(e.InvalidInput(), "\\xC3") << action;
        }
    }
    // Escaping writes the offending byte as ICU's escape for bytes.
    EXPECT_EQ(BytesOf(toLatin1(ViewOf(malformed), CharacterSet::Escape)), "a%XC3(");
}

TEST(IANATranscoderTest, IntoUTF8FromTheTextsOwnSet) {
    const Transcoder<UTF8, IANANamedTextEncoding> toUTF8;
    EXPECT_EQ(BytesOf(toUTF8(Labelled("\x93\xFA\x96\x7B", "Shift_JIS"), CharacterSet::Stop)),
              "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(BytesOf(toUTF8(Labelled("\x80", "windows-1252"))), "\xE2\x82\xAC");
}

TEST(IANATranscoderTest, IntoUTF8ThrowsForIllegalBytesAndUnknownSets) {
    const Transcoder<UTF8, IANANamedTextEncoding> toUTF8;
    EXPECT_THROW(toUTF8(Labelled("a\xE9", "US-ASCII"), CharacterSet::Stop), CharacterSetResult);
    try {
        toUTF8(Labelled("abc", "no-such-charset"));
        FAIL() << "converted from an unknown set";
    } catch (const ICUResult& e) {
        EXPECT_EQ(e.Context(), "ucnv_open");
    }
}

TEST(IANATranscoderTest, TranscodeSubstitutes) {
    auto transcode = [](const std::string& bytes, const char* set) {
        return BytesOf(Transcode<UTF8, IANANamedTextEncoding>(Labelled(bytes, set)));
    };
    EXPECT_EQ(transcode("caf\xE9", "latin1"), "caf\xC3\xA9");
    // A byte ISO-8859-3 leaves unassigned is substituted; an illegal one still fails.
    EXPECT_EQ(transcode("a\xA5", "ISO-8859-3"), "a\xEF\xBF\xBD");
    EXPECT_THROW(transcode("\xE9", "US-ASCII"), CharacterSetResult);
}

// The converters are kept between calls: a conversion that failed half-way, or one through a set
// with shift states, must leave nothing behind for the next text, on any thread.
TEST(IANATranscoderTest, EachTextIsConvertedAfreshWhateverCameBefore) {
    const Transcoder<IANANamedTextEncoding, UTF8> toJIS(IANANamedTextEncoding("ISO-2022-JP"));
    const std::string japanese = "a\xE6\x97\xA5\xE6\x9C\xAC";
    const std::string first = BytesOf(toJIS(ViewOf(japanese), CharacterSet::Stop));
    EXPECT_EQ(first, "a\x1B$BF|K\\\x1B(B");
    EXPECT_THROW(toJIS(ViewOf(std::string("\xE6\x97\xA5\xC3(")), CharacterSet::Stop),
                 CharacterSetResult);
    EXPECT_THROW(toJIS(ViewOf(std::string("\xE6\x97\xA5\xF0\x9F\x98\x80")), CharacterSet::Stop),
                 CharacterSetResult);
    EXPECT_EQ(BytesOf(toJIS(ViewOf(japanese), CharacterSet::Stop)), first);

    const Transcoder<UTF8, IANANamedTextEncoding> toUTF8;
    EXPECT_THROW(toUTF8(Labelled("\x1B$BF", "ISO-2022-JP"), CharacterSet::Stop),
                 CharacterSetResult);
    EXPECT_EQ(BytesOf(toUTF8(Labelled("F|", "ISO-2022-JP"), CharacterSet::Stop)), "F|");

    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (BytesOf(toJIS(ViewOf(japanese), CharacterSet::Stop)) != first) ++wrong;
                if (BytesOf(toUTF8(Labelled("\x93\xFA", "Shift_JIS"))) != "\xE6\x97\xA5") ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
