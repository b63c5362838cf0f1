// The stream transcoders: every decoder with well-formed, truncated and malformed input, fed whole
// and cut into runs at every position; codes held back across runs; the size of the blocks the
// target receives; what is and is not delivered when a run fails.
#include "foundation/text/transcoding/GenericTranscoder.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "foundation/text/transcoding/StreamTranscoder.h"
#include "foundation/text/transcoding/tests/TranscodingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

static_assert(std::is_same_v<StreamTranscoder<UTF16, UTF8>, GenericTranscoder<UTF16, UTF8>>);

namespace {

// `output` is the whole result of well-formed input; for malformed input it is what the units
// before the fault convert to, of which the target may have received a part.
template <class To, class From>
struct Case {
    const char* name;
    UnitsOf<From> input;
    UnitsOf<To> output;
    bool valid;
};

std::string Describe(const std::vector<std::size_t>& cuts) {
    std::string text = "cuts:";
    for (std::size_t cut : cuts)
        text += " " + std::to_string(cut);
    return text;
}

// Feeds the case whole, cut in two at every position, and cut between every two units.
template <class To, class From>
void ExpectTheSameInEveryCut(const std::vector<Case<To, From>>& cases) {
    for (const Case<To, From>& c : cases) {
        std::vector<std::vector<std::size_t>> cutSets = {{}};
        std::vector<std::size_t> everywhere;
        for (std::size_t i = 1; i < c.input.size(); ++i) {
            cutSets.push_back({i});
            everywhere.push_back(i);
        }
        cutSets.push_back(everywhere);
        for (const auto& cuts : cutSets) {
            SCOPED_TRACE(std::string(c.name) + ", " + Describe(cuts));
            const auto outcome = Stream<GenericTranscoder<To, From>, To, From>(c.input, cuts);
            if (c.valid) {
                EXPECT_FALSE(outcome.invalid);
                EXPECT_TRUE(outcome.ended);
                EXPECT_EQ(outcome.delivered, c.output);
                continue;
            }
            EXPECT_TRUE(outcome.invalid);
            EXPECT_FALSE(outcome.ended);
            ASSERT_LE(outcome.delivered.size(), c.output.size());
            EXPECT_TRUE(
                std::equal(outcome.delivered.begin(), outcome.delivered.end(), c.output.begin()))
                << "delivered units that are not the conversion of the text before the fault";
        }
    }
}

// UTF-8 cases that decode alike towards UTF-16 and UTF-32 (the output is given as code points).
struct UTF8Case {
    const char* name;
    std::string input;
    std::vector<std::uint32_t> codePoints;
    bool valid;
};

const std::vector<UTF8Case> sharedUTF8Cases = {
    {"ascii", "abc", {'a', 'b', 'c'}, true},
    {"two bytes", "\xC3\xA9", {0xE9}, true},
    {"three bytes", "\xE2\x82\xAC", {0x20AC}, true},
    {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}, true},
    {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", {'a', 0xE9, 0x20AC, 0x1F600, 'z'}, true},
    {"overlong two-byte zero", "\xC0\x80", {0}, true},
    {"overlong four-byte zero", "\xF0\x80\x80\x80", {0}, true},
    {"U+FFFF", "\xEF\xBF\xBF", {0xFFFF}, true},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", {0x10FFFF}, true},
    {"lone continuation byte",
     "a\x80"
     "b",
     {'a'},
     false},
    {"continuation byte first", "\xBF", {}, false},
    {"lead F8", "a\xF8\x88\x80\x80\x80", {'a'}, false},
    {"lead FF", "\xFF", {}, false},
    {"two-byte code cut off", "ab\xC3", {'a', 'b'}, false},
    {"three-byte code cut off", "\xE2\x82", {}, false},
    {"four-byte code cut off", "x\xF0\x9F\x98", {'x'}, false},
    {"missing second byte",
     "\xC3"
     "a",
     {},
     false},
    {"missing third byte",
     "\xE2\x82"
     "c",
     {},
     false},
    {"missing fourth byte",
     "\xF0\x9F\x98"
     "a",
     {},
     false},
    {"new lead inside a code", "\xE2\xE2\x82\xAC", {}, false},
    {"fault after a full code", "\xE2\x82\xAC\x80", {0x20AC}, false},
};

UnitsOf<UTF16> UTF16Of(const std::vector<std::uint32_t>& codePoints) {
    UnitsOf<UTF16> units;
    for (std::uint32_t c : codePoints) {
        if (c < 0x10000) {
            units.push_back(static_cast<std::uint16_t>(c));
        } else {
            units.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return units;
}

} // namespace

TEST(GenericTranscoder, UTF8ToUTF16InEveryCut) {
    std::vector<Case<UTF16, UTF8>> cases;
    for (const UTF8Case& c : sharedUTF8Cases)
        cases.push_back({c.name, Bytes(c.input), UTF16Of(c.codePoints), c.valid});
    // UTF-16 has no unit for a surrogate code point or anything above U+10FFFF.
    cases.push_back({"encoded high surrogate", Bytes("a\xED\xA0\x80"), {'a'}, false});
    cases.push_back({"encoded low surrogate", Bytes("\xED\xBF\xBF"), {}, false});
    cases.push_back({"overlong encoded surrogate", Bytes("\xF0\x8D\xA0\x80"), {}, false});
    cases.push_back({"U+110000", Bytes("\xF4\x90\x80\x80"), {}, false});
    cases.push_back({"largest four-byte value", Bytes("\xF7\xBF\xBF\xBF"), {}, false});
    ExpectTheSameInEveryCut(cases);
}

TEST(GenericTranscoder, UTF8ToUTF32InEveryCut) {
    std::vector<Case<UTF32, UTF8>> cases;
    for (const UTF8Case& c : sharedUTF8Cases)
        cases.push_back({c.name, Bytes(c.input), c.codePoints, c.valid});
    // UTF-32 takes the decoded value as it is.
    cases.push_back({"encoded high surrogate", Bytes("a\xED\xA0\x80"), {'a', 0xD800}, true});
    cases.push_back({"encoded low surrogate", Bytes("\xED\xBF\xBF"), {0xDFFF}, true});
    cases.push_back({"U+110000", Bytes("\xF4\x90\x80\x80"), {0x110000}, true});
    cases.push_back({"largest four-byte value", Bytes("\xF7\xBF\xBF\xBF"), {0x1FFFFF}, true});
    ExpectTheSameInEveryCut(cases);
}

TEST(GenericTranscoder, UTF16ToUTF8InEveryCut) {
    ExpectTheSameInEveryCut(std::vector<Case<UTF8, UTF16>>{
        {"one unit each",
         {0x41, 0xE9, 0x20AC, 0xFFFF},
         Bytes("A\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF"),
         true},
        {"surrogate pair", {0xD83D, 0xDE00}, Bytes("\xF0\x9F\x98\x80"), true},
        {"first and last pair",
         {0xD800, 0xDC00, 0xDBFF, 0xDFFF},
         Bytes("\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
         true},
        {"zero unit", {0x0000}, UnitsOf<UTF8>{0}, true},
        {"high surrogate then a letter", {0xD800, 0x41}, {}, false},
        {"high surrogate then a high surrogate", {0x41, 0xD800, 0xD800, 0xDC00}, Bytes("A"), false},
        {"low surrogate first", {0xDC00, 0xD800}, {}, false},
        {"low surrogate after a letter", {0x41, 0xDC00}, Bytes("A"), false},
        {"high surrogate at the end", {0x41, 0x42, 0xD83D}, Bytes("AB"), false},
        {"low surrogate at the end", {0xDC00}, {}, false},
    });
}

TEST(GenericTranscoder, UTF16ToUTF32InEveryCut) {
    ExpectTheSameInEveryCut(std::vector<Case<UTF32, UTF16>>{
        {"one unit each", {0x41, 0xE9, 0xFFFF}, {0x41, 0xE9, 0xFFFF}, true},
        {"surrogate pairs", {0xD83D, 0xDE00, 0xDBFF, 0xDFFF}, {0x1F600, 0x10FFFF}, true},
        {"high surrogate then a letter", {0xD800, 0x41}, {}, false},
        {"low surrogate first", {0x41, 0xDFFF, 0x41}, {0x41}, false},
        {"high surrogate at the end", {0x41, 0xDBFF}, {0x41}, false},
    });
}

TEST(GenericTranscoder, UTF32ToUTF8InEveryCut) {
    ExpectTheSameInEveryCut(std::vector<Case<UTF8, UTF32>>{
        {"each length's first and last value",
         {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF},
         Bytes(std::string("\0\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80"
                           "\xF4\x8F\xBF\xBF",
                           20)),
         true},
        {"last value before the surrogates", {0xD7FF}, Bytes("\xED\x9F\xBF"), true},
        {"first surrogate", {0x41, 0xD800}, Bytes("A"), false},
        {"last surrogate", {0xDFFF}, {}, false},
        {"U+110000", {0x41, 0x42, 0x110000}, Bytes("AB"), false},
        {"all ones", {0xFFFFFFFF}, {}, false},
    });
}

TEST(GenericTranscoder, UTF32ToUTF16InEveryCut) {
    ExpectTheSameInEveryCut(std::vector<Case<UTF16, UTF32>>{
        {"one and two units",
         {0x41, 0xFFFF, 0x10000, 0x10FFFF},
         {0x41, 0xFFFF, 0xD800, 0xDC00, 0xDBFF, 0xDFFF},
         true},
        {"surrogate", {0x41, 0xDBFF}, {0x41}, false},
        {"U+110000", {0x110000}, {}, false},
    });
}

TEST(GenericTranscoder, USAsciiToUTF8InEveryCut) {
    ExpectTheSameInEveryCut(std::vector<Case<UTF8, USAscii>>{
        {"letters", Bytes("abc"), Bytes("abc"), true},
        {"every ASCII byte", Bytes(std::string("\0\x01\x7F", 3)),
         Bytes(std::string("\0\x01\x7F", 3)), true},
        {"0x80", Bytes("\x80"), {}, false},
        {"0xFF after letters", Bytes("ab\xFF"), Bytes("ab"), false},
    });
}

TEST(GenericTranscoder, Latin1ToUTF8InEveryCut) {
    ExpectTheSameInEveryCut(std::vector<Case<UTF8, Latin1>>{
        {"letters", Bytes("abc"), Bytes("abc"), true},
        {"e acute", Bytes("\xE9"), Bytes("\xC3\xA9"), true},
        {"upper half ends", Bytes("\x80\xBF\xC0\xFF"), Bytes("\xC2\x80\xC2\xBF\xC3\x80\xC3\xBF"),
         true},
    });
}

TEST(GenericTranscoder, EuroSignSplitAfterTwoBytesIsHeldBackUntilItsLastByte) {
    const UnitsOf<UTF8> euro = Bytes("\xE2\x82\xAC");
    RecordingReceiver<UTF16> target;
    GenericTranscoder<UTF16, UTF8> transcoder(target);
    transcoder.Start(UTF8{});
    transcoder.Receive(RunOf<UTF8>(euro, 0, 2));
    EXPECT_EQ(transcoder.Pending(), 2u);
    EXPECT_TRUE(target.Joined().empty());
    transcoder.Receive(RunOf<UTF8>(euro, 2, 2));
    EXPECT_EQ(transcoder.Pending(), 2u);
    transcoder.Receive(RunOf<UTF8>(euro, 2, 3));
    EXPECT_EQ(transcoder.Pending(), 0u);
    transcoder.ReceiveEnd();
    EXPECT_EQ(target.Joined(), (UnitsOf<UTF16>{0x20AC}));
    EXPECT_EQ(target.starts, 1);
    EXPECT_EQ(target.ends, 1);
}

TEST(GenericTranscoder, StreamEndingInsideACodeRaisesAtReceiveEnd) {
    const UnitsOf<UTF8> euro = Bytes("\xE2\x82\xAC");
    RecordingReceiver<UTF16> target;
    GenericTranscoder<UTF16, UTF8> transcoder(target);
    transcoder.Start(UTF8{});
    transcoder.Receive(RunOf<UTF8>(euro, 0, 2));
    EXPECT_THROW(transcoder.ReceiveEnd(), InvalidTextEncoding);
    EXPECT_EQ(target.ends, 0);
}

TEST(GenericTranscoder, LoneLowSurrogateRaisesWhenTheNextUnitArrivesOrAtTheEnd) {
    const UnitsOf<UTF16> text = {0xDC00, 0x41};
    RecordingReceiver<UTF8> target;
    GenericTranscoder<UTF8, UTF16> transcoder(target);
    transcoder.Start(UTF16{});
    transcoder.Receive(RunOf<UTF16>(text, 0, 1));
    EXPECT_THROW(transcoder.Receive(RunOf<UTF16>(text, 1, 2)), InvalidTextEncoding);

    transcoder.Start(UTF16{});
    transcoder.Receive(RunOf<UTF16>(text, 0, 1));
    EXPECT_THROW(transcoder.ReceiveEnd(), InvalidTextEncoding);
    EXPECT_TRUE(target.Joined().empty());
}

TEST(GenericTranscoder, StartForgetsUnitsHeldBackFromTheLastStream) {
    const UnitsOf<UTF8> text = Bytes("\xE2"
                                     "a");
    RecordingReceiver<UTF32> target;
    GenericTranscoder<UTF32, UTF8> transcoder(target);
    transcoder.Start(UTF8{});
    transcoder.Receive(RunOf<UTF8>(text, 0, 1));
    transcoder.Start(UTF8{});
    transcoder.Receive(RunOf<UTF8>(text, 1, 2));
    transcoder.ReceiveEnd();
    EXPECT_EQ(target.Joined(), (UnitsOf<UTF32>{'a'}));
}

TEST(GenericTranscoder, TenThousandAsciiBytesReachUTF16InRunsOfAtMost2048Units) {
    const UnitsOf<UTF8> text(10000, 'q');
    RecordingReceiver<UTF16> target;
    GenericTranscoder<UTF16, UTF8> transcoder(target);
    transcoder.Start(UTF8{});
    transcoder.Receive(RunOf<UTF8>(text, 0, text.size()));
    transcoder.ReceiveEnd();
    EXPECT_GE(target.runs.size(), 5u);
    for (const auto& run : target.runs)
        EXPECT_LE(run.size(), 2048u);
    EXPECT_EQ(target.Joined(), UnitsOf<UTF16>(10000, 'q'));
}

TEST(GenericTranscoder, BlocksNeverExceed4096BytesNorSplitACode) {
    // 3-byte and 4-byte codes do not divide 4096 evenly, so a block boundary must come early.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "\xE2\x82\xAC\xF0\x9F\x98\x80";
    const UnitsOf<UTF8> bytes = Bytes(text);
    RecordingReceiver<UTF16> toUTF16;
    GenericTranscoder<UTF16, UTF8> decoder(toUTF16);
    decoder.Start(UTF8{});
    decoder.Receive(RunOf<UTF8>(bytes, 0, bytes.size()));
    decoder.ReceiveEnd();
    const UnitsOf<UTF16> units = toUTF16.Joined();
    ASSERT_EQ(units.size(), 9000u);

    RecordingReceiver<UTF8> toUTF8;
    GenericTranscoder<UTF8, UTF16> encoder(toUTF8);
    encoder.Start(UTF16{});
    encoder.Receive(RunOf<UTF16>(units, 0, units.size()));
    encoder.ReceiveEnd();
    EXPECT_EQ(toUTF8.Joined(), bytes);
    for (const auto& run : toUTF8.runs) {
        EXPECT_LE(run.size(), 4096u);
        EXPECT_NE(run.back() & 0xC0, 0xC0) << "a block ends inside a code";
    }
    for (const auto& run : toUTF16.runs) {
        EXPECT_LE(run.size(), 2048u);
        EXPECT_FALSE(run.back() >= 0xD800 && run.back() <= 0xDBFF) << "a block ends inside a pair";
    }
}

TEST(GenericTranscoder, FailingRunDeliversOnlyTheFullBlocksBeforeTheFault) {
    UnitsOf<UTF8> text(5000, 'a');
    text.push_back(0x80);
    RecordingReceiver<UTF16> target;
    GenericTranscoder<UTF16, UTF8> transcoder(target);
    transcoder.Start(UTF8{});
    EXPECT_THROW(transcoder.Receive(RunOf<UTF8>(text, 0, text.size())), InvalidTextEncoding);
    const UnitsOf<UTF16> delivered = target.Joined();
    EXPECT_FALSE(delivered.empty());
    EXPECT_LT(delivered.size(), 5000u) << "the staged remainder was delivered";
    EXPECT_EQ(delivered, UnitsOf<UTF16>(delivered.size(), 'a'));
    EXPECT_EQ(target.ends, 0);
}

TEST(GenericTranscoder, TargetFailuresPassThroughUnchanged) {
    struct RefusingReceiver : UTextReceiver<UTF8> {
        void Receive(ConstArrayOf<std::uint8_t>) override { throw std::length_error("full"); }
    } target;
    GenericTranscoder<UTF8, Latin1> transcoder(target);
    const UnitsOf<Latin1> text = Bytes("\xE9");
    transcoder.Start(Latin1{});
    EXPECT_THROW(transcoder.Receive(RunOf<Latin1>(text, 0, 1)), std::length_error);
}
