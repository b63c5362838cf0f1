// Tests of the encoded-word decoder of header text, its "Q" decoder and the UTF-8 transcoder.
#include "agent/crypto/envelopes/headertext/TextHeaderDecoder.h"
#include "agent/crypto/envelopes/headertext/HeaderTranscoder.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Runs = std::vector<std::pair<std::string, std::string>>;
const std::string plain = "(default)";

// Records every run with its character set; one run object serves all runs, as the decoder
// allows.
struct Recorder : MulticharsetTextReceiver {
    struct Run : DataReceiver {
        Recorder* owner = nullptr;
        void Start() override {
            owner->inRun = true;
            owner->runs.emplace_back(owner->charset, "");
        }
        void Receive(ConstData bytes) override {
            EXPECT_TRUE(owner->inRun) << "bytes outside a run";
            owner->runs.back().second.append(bytes.begin(), bytes.end());
        }
        void ReceiveEnd() override {
            EXPECT_TRUE(owner->inRun);
            owner->inRun = false;
        }
        using DataReceiver::Receive;
    };

    Recorder() { run.owner = this; }
    DataReceiver& UseDefaultCharacterSet() override { return Use(plain); }
    DataReceiver& UseCharacterSet(ConstData name) override {
        return Use(std::string(name.begin(), name.end()));
    }
    DataReceiver& Use(const std::string& name) {
        EXPECT_FALSE(inRun) << "a run asked for before the last one ended";
        charset = name;
        return run;
    }

    Runs runs;
    std::string charset;
    bool inRun = false;
    Run run;
};

Runs Decode(const std::vector<std::string>& pieces) {
    Recorder recorder;
    TextHeaderDecoder decoder;
    DataReceiver& input = decoder(recorder);
    input.Start();
    for (const std::string& piece : pieces)
        input.Receive(ConstData(std::string_view(piece)));
    input.ReceiveEnd();
    EXPECT_FALSE(recorder.inRun) << "a run left open";
    return recorder.runs;
}

// Runs with adjacent runs of one set merged, so that cuts that split a run compare equal.
Runs Merged(const Runs& runs) {
    Runs merged;
    for (const auto& run : runs) {
        if (run.second.empty()) continue;
        if (!merged.empty() && merged.back().first == run.first && run.first == plain)
            merged.back().second += run.second;
        else
            merged.push_back(run);
    }
    return merged;
}

struct DecodeCase {
    std::string value;
    Runs expected;
};

const DecodeCase decodeCases[] = {
    {"=?iso-8859-1?Q?caf=E9?=", {{"iso-8859-1", "caf\xE9"}}},
    {"a =?utf-8?B?w6k=?= b", {{plain, "a "}, {"utf-8", "\xC3\xA9"}, {plain, " b"}}},
    {"=?utf-8?Q?a?=  \t =?utf-8?Q?b?=", {{"utf-8", "a"}, {"utf-8", "b"}}},
    {"=?us-ascii?q?a_b=5fc=5Fd?=", {{"us-ascii", "a b_c_d"}}},
    {"x=y", {{plain, "x=y"}}},
    {"=?abc", {{plain, "=?abc"}}},
    {"=?utf-8?BB?x?= z", {{plain, "=?utf-8?BB?x?= z"}}},
    {"=?utf-8?X?x?==?utf-8?Q?ok?=", {{plain, "=?utf-8?X?x?="}, {"utf-8", "ok"}}},
    {"=?utf-8?Q?unterminated", {{"utf-8", "unterminated"}}},
    {"==?utf-8?Q?a?=", {{plain, "="}, {"utf-8", "a"}}},
    {"=?utf-8?Q?a??b?=", {{"utf-8", "a??b"}}},
    {"=?utf-8?Q?a=4?=", {{"utf-8", "a=4"}}},
    {"=?utf-8?Q?a=zz?=", {{"utf-8", "a=zz"}}},
    {"", {}},
};

TEST(TextHeaderDecoderTest, DecodesWordsAndLeavesEverythingElsePlain) {
    for (const DecodeCase& c : decodeCases)
        EXPECT_EQ(Merged(Decode({c.value})), c.expected) << c.value;
}

TEST(TextHeaderDecoderTest, ASingleWordNeverAsksForTheDefaultSet) {
    const Runs runs = Decode({"=?iso-8859-1?Q?caf=E9?="});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, "iso-8859-1");
}

TEST(TextHeaderDecoderTest, CutsAnywhereDecodeAsOnePiece) {
    for (const DecodeCase& c : decodeCases) {
        for (std::size_t cut = 1; cut < c.value.size(); ++cut) {
            const Runs runs = Decode({c.value.substr(0, cut), c.value.substr(cut)});
            EXPECT_EQ(Merged(runs), c.expected) << c.value << " cut at " << cut;
        }
        std::vector<std::string> bytes;
        for (char byte : c.value)
            bytes.emplace_back(1, byte);
        EXPECT_EQ(Merged(Decode(bytes)), c.expected) << c.value << " byte by byte";
    }
}

TEST(TextHeaderDecoderTest, TooLongACharsetOrEncodingFieldMakesPlainText) {
    const std::string longCharset = "=?" + std::string(81, 'c') + "?Q?x?=";
    EXPECT_EQ(Merged(Decode({longCharset})), (Runs{{plain, longCharset}}));
    const std::string atLimit = "=?" + std::string(80, 'c') + "?Q?x?=";
    EXPECT_EQ(Merged(Decode({atLimit})), (Runs{{std::string(80, 'c'), "x"}}));
    const std::string longEncoding = "=?cs?" + std::string(90, 'Q') + "?x?=";
    EXPECT_EQ(Merged(Decode({longEncoding})), (Runs{{plain, longEncoding}}));
}

TEST(TextHeaderDecoderTest, WhiteSpaceAfterAWordIsKeptUpTo84Bytes) {
    const std::string blanks(100, ' ');
    const Runs runs = Merged(Decode({"=?cs?Q?a?=" + blanks + "=?cs?Q?b?="}));
    EXPECT_EQ(runs, (Runs{{"cs", "a"}, {plain, std::string(16, ' ')}, {"cs", "b"}}));
}

// Collects UTF-8 text with its frame.
class UTF8Collector : public UTextReceiver<UTF8> {
public:
    std::string text;
    int starts = 0;
    int ends = 0;
    void Start(const UTF8&) override { ++starts; }
    void Receive(ConstArrayOf<std::uint8_t> units) override {
        text.append(units.begin(), units.end());
    }
    void ReceiveEnd() override { ++ends; }
};

std::string ToUTF8(const std::string& value) {
    UTF8Collector collector;
    HeaderTranscoder<UTF8> transcoder(collector);
    TextHeaderDecoder decoder;
    StartReceiveAndEnd(decoder(transcoder), ConstData(std::string_view(value)));
    EXPECT_EQ(collector.starts, 1);
    EXPECT_EQ(collector.ends, 1);
    return collector.text;
}

TEST(HeaderTranscoderTest, JoinsRunsOfEachSetAsOneUTF8Text) {
    EXPECT_EQ(ToUTF8("=?iso-8859-1?Q?caf=E9?="), "caf\xC3\xA9");
    EXPECT_EQ(ToUTF8("a\xE9 =?UTF-8?B?w6k=?= =?us-ascii?Q?z?="), "a\xC3\xA9 \xC3\xA9z");
    EXPECT_EQ(ToUTF8(""), "");
}

TEST(HeaderTranscoderTest, AnUnknownSetIsAnError) {
    EXPECT_THROW(ToUTF8("=?koi8-r?Q?x?="), EncodingUnknownToSimpleIANATranscoder);
    EXPECT_THROW(ToUTF8("=?" + std::string(60, 'u') + "?Q?x?="),
                 EncodingUnknownToSimpleIANATranscoder);
    // A byte that the named set does not have is the transcoder's error, not a silent loss.
    EXPECT_THROW(ToUTF8("=?us-ascii?Q?caf=E9?="), InvalidTextEncoding);
}

} // namespace
