// SimpleIANATranscoder: the three character sets it knows, by name and alias, and its refusal of
// every other name.
#include "foundation/text/transcoding/SimpleIANATranscoder.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "foundation/text/transcoding/tests/TranscodingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

// Drives one transcoder from named 8-bit sets to UTF-8 and checks both the bytes and the calls
// that reach a recording receiver. The assertion ties the general stream template for this pair to
// the class under test. A stream is Start with a name, then runs, then ReceiveEnd; Start picks the
// converter, so the later calls depend on its success.
static_assert(
    std::is_same_v<StreamTranscoder<UTF8, IANANamedTextEncoding>, SimpleIANATranscoder<UTF8>>);

namespace {

// Converts `bytes`, cut in two in the middle, from the set `name` to UTF-8.
std::string Converted(const char* name, const std::string& bytes) {
    // The receiver comes first because the transcoder delivers into it; a one-byte input makes the
    // first run empty.
    RecordingReceiver<UTF8> target;
    SimpleIANATranscoder<UTF8> transcoder(target);
    const UnitsOf<IANANamedTextEncoding> units(bytes.begin(), bytes.end());
    transcoder.Start(IANANamedTextEncoding(name));
    transcoder.Receive(RunOf<IANANamedTextEncoding>(units, 0, units.size() / 2));
    transcoder.Receive(RunOf<IANANamedTextEncoding>(units, units.size() / 2, units.size()));
    transcoder.ReceiveEnd();
    EXPECT_EQ(target.starts, 1);
    EXPECT_EQ(target.ends, 1);
    const UnitsOf<UTF8> joined = target.Joined();
    return std::string(joined.begin(), joined.end());
}

} // namespace

TEST(SimpleIANATranscoder, KnownSetsConvertToUTF8) {
    struct Case {
        const char* name;
        std::string input, output;
    };
    // Latin-1 bytes from 0x80 up become two bytes: 0xFF gives 0xC0 | 3 and 0x80 | 0x3F, that is C3
    // BF. The three-byte euro sign is cut after E2, so a character may span runs.
    const Case cases[] = {
        {"utf-8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"UTF-8", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        // UTF-8 passes unchecked, as the bytes came.
        {"utf-8", "\xFF\xC0", "\xFF\xC0"},
        {"ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"latin1", "\xFF", "\xC3\xBF"},
        {"iso_8859-1:1987", "\x80", "\xC2\x80"},
        {"US-ASCII", "plain", "plain"},
        {"ascii", "plain", "plain"},
        {"ANSI_X3.4-1968", "plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Converted(c.name, c.input), c.output) << c.name;
}

TEST(SimpleIANATranscoder, USAsciiRefusesHighBytes) {
    // The cut leaves "a" and "b\x80", so the refusal comes in mid-stream and leaves Converted
    // before its own checks.
    EXPECT_THROW(Converted("us-ascii", "ab\x80"), InvalidTextEncoding);
}

TEST(SimpleIANATranscoder, UnknownNamesAreRefusedAndLeaveNothingBound) {
    for (const char* name : {"windows-1252", "utf-16", "UTF8X", ""}) {
        RecordingReceiver<UTF8> target;
        SimpleIANATranscoder<UTF8> transcoder(target);
        EXPECT_THROW(transcoder.Start(IANANamedTextEncoding(name)),
                     EncodingUnknownToSimpleIANATranscoder)
            << name;
        EXPECT_THROW(transcoder.Receive(ConstArrayOf<std::uint8_t>()),
                     EncodingUnknownToSimpleIANATranscoder);
        EXPECT_THROW(transcoder.ReceiveEnd(), EncodingUnknownToSimpleIANATranscoder);
        // The name is refused before the target hears of a stream.
        EXPECT_EQ(target.starts, 0);
    }
}

TEST(SimpleIANATranscoder, EachStreamBindsTheConverterOfItsOwnName) {
    RecordingReceiver<UTF8> target;
    SimpleIANATranscoder<UTF8> transcoder(target);
    const UnitsOf<IANANamedTextEncoding> byte = {0xE9};
    transcoder.Start(IANANamedTextEncoding("iso-8859-1"));
    transcoder.Receive(RunOf<IANANamedTextEncoding>(byte, 0, 1));
    transcoder.ReceiveEnd();
    transcoder.Start(IANANamedTextEncoding("utf-8"));
    transcoder.Receive(RunOf<IANANamedTextEncoding>(byte, 0, 1));
    transcoder.ReceiveEnd();
    // The receiver is not cleared between streams: E9 arrives as C3 A9 from Latin-1, then
    // unchanged from UTF-8.
    EXPECT_EQ(target.Joined(), (UnitsOf<UTF8>{0xC3, 0xA9, 0xE9}));
    EXPECT_THROW(transcoder.Start(IANANamedTextEncoding("koi8-r")),
                 EncodingUnknownToSimpleIANATranscoder);
    // The UTF-8 converter would have passed this byte, so the exception shows that it is no longer
    // bound.
    EXPECT_THROW(transcoder.Receive(RunOf<IANANamedTextEncoding>(byte, 0, 1)),
                 EncodingUnknownToSimpleIANATranscoder)
        << "a failed Start must not leave the previous stream's converter bound";
}
