/*
 * Runs encoded bodies through the multipart splitter, the signature remover and the transfer
 * decoders, and compares what reaches the recorder at the end with the expected text. A chain is
 * bound by calling an object with its receiver, as in splitter(remover, "B"), and then FeedLines
 * drives it; the last test makes the receiver calls by hand. Positions count bytes from the start
 * of the body.
 */
#include "foundation/formats/mime/MultipartSplitter.h"
#include "foundation/formats/mime/TransferDecoding.h"
#include "foundation/formats/mime/tests/MimeFeeding.h"
#include "foundation/text/streams/tests/Recorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parts as texts: "Start(n)", then the lines joined, "|" for each break, then "End(n)".
class PartCollector : public LineReceiver {
public:
    void Start(std::uint64_t position) override {
        parts.push_back("Start(" + std::to_string(position) + ")");
    }
    // A part must have been opened by Start before this or the two calls below, since back() on an
    // empty vector is undefined.
    void Receive(ConstData text) override { parts.back() += MakeString(text); }
    void ReceiveLineBreak(Range<std::uint64_t>) override { parts.back() += "|"; }
    void ReceiveEnd(std::uint64_t position) override {
        parts.back() += "End(" + std::to_string(position) + ")";
    }
    using LineReceiver::Receive;

    std::vector<std::string> parts;
};

std::vector<std::string> Split(const std::string& body, std::size_t pieceSize = 0) {
    PartCollector collector;
    MultipartSplitter splitter;
    MimeTesting::FeedLines(splitter(collector, "B"), body, pieceSize);
    return collector.parts;
}

TEST(MultipartSplitter, DeliversEachPartExactlyWhateverThePieces) {
    struct Case {
        std::string body;
        std::vector<std::string> parts;
    };
    // The line break before a delimiter belongs to the delimiter: in the first case A is byte 15
    // and the part ends at 16, ahead of the CR LF. Other text after the boundary does not matter,
    // so "--Bx" opens a part, and so does "--B-", which lacks the second closing dash. An indented
    // " --B" is content, and nothing after a closing delimiter is delivered.
    const std::vector<Case> cases = {
        {"preamble\r\n--B\r\nA\r\n--B--\r\nepilogue\r\n", {"Start(15)AEnd(16)"}},
        {"preamble\r\n--B\r\nA\r\n\r\n--B--\r\n", {"Start(15)A|End(18)"}},
        {"--B  \nx\n--Bx\ny\n--B--z\nw\n", {"Start(6)xEnd(7)", "Start(13)yEnd(14)"}},
        {"--B\n --B\n--B-\n", {"Start(4) --BEnd(8)", "Start(14)End(14)"}},
        {"--B\nA\n--B", {"Start(4)AEnd(5)", "Start(9)End(9)"}},
        {"--B\nA\n--", {"Start(4)A|--End(8)"}},
        {"no delimiter\n--C\n", {}},
        {"--B\n--B\nA\n--B--", {"Start(4)End(4)", "Start(8)AEnd(9)"}},
        {"--B\n-x\n--B--\n--B\nafter\n", {"Start(4)-xEnd(6)"}},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {0, 1, 2, 5}) {
            SCOPED_TRACE(c.body + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(Split(c.body, piece), c.parts);
        }
    }
}

TEST(MultipartSplitter, AnEmptyBoundaryTakesEveryDashDashLine) {
    PartCollector collector;
    MultipartSplitter splitter;
    // With no boundary text "--" opens a part and "----" closes it, so b comes too late to be
    // delivered.
    MimeTesting::FeedLines(splitter(collector, ""), "--\na\n----\nb\n");
    EXPECT_EQ(collector.parts, std::vector<std::string>{"Start(3)aEnd(4)"});
}

TEST(SignatureRemover, PassesTheFirstPartOfEachDocumentOnly) {
    PartCollector collector;
    SignatureRemover remover(collector);
    MultipartSplitter splitter;
    const std::string document = "--B\nfirst\nline\n--B\nsignature\n--B--\n";
    MimeTesting::FeedLines(splitter(remover, "B"), document);
    EXPECT_EQ(collector.parts, std::vector<std::string>{"Start(4)first|lineEnd(14)"});
    EXPECT_EQ(remover.FirstPartStart(), 4u);
    EXPECT_EQ(remover.FirstPartEnd(), 14u);
    // The remover keeps its state when the splitter is bound to it again, so this document adds no
    // part until Reset is called.
    MimeTesting::FeedLines(splitter(remover, "B"), document);
    EXPECT_EQ(collector.parts.size(), 1u);
    remover.Reset();
    MimeTesting::FeedLines(splitter(remover, "B"), document);
    EXPECT_EQ(collector.parts.size(), 2u);
}

TEST(TransferDecodingDataMaker, DecodesBase64ByItsExactNameOnly) {
    TransferDecodingDataMaker decoding;
    for (std::size_t piece : {0, 1, 3}) {
        RecordingDataReceiver decoded;
        // The line break and the space inside the encoded text are skipped. Under the unknown name
        // "BASE64" the same kind of text passes undecoded, with its line breaks turned into CR LF.
        MimeTesting::FeedLines(decoding("base64", decoded), "SGVs\r\n bG8=\r\n", piece);
        EXPECT_EQ(decoded.Joined(), "Hello");
        RecordingDataReceiver literal;
        MimeTesting::FeedLines(decoding("BASE64", literal), "SGVs\nbG8=", piece);
        EXPECT_EQ(literal.Joined(), "SGVs\r\nbG8=");
        RecordingDataReceiver plain;
        MimeTesting::FeedLines(decoding("7bit", plain), "a\nb\r\n", piece);
        EXPECT_EQ(plain.Joined(), "a\r\nb\r\n");
    }
}

TEST(TransferDecodingDataMaker, MalformedBase64DecodesLeniently) {
    TransferDecodingDataMaker decoding;
    RecordingDataReceiver decoded;
    // Bytes outside the base64 alphabet are skipped, which leaves SGVs for "Hel"; the single b
    // that remains carries only 6 bits and gives no byte.
    MimeTesting::FeedLines(decoding("base64", decoded), "S!G*V\x01s\nb");
    EXPECT_EQ(decoded.Joined(), "Hel");
    EXPECT_EQ(decoded.events.back(), "End");
}

TEST(TransferDecodingDataMaker, DecodesQuotedPrintableWhateverThePieces) {
    struct Case {
        std::string encoded;
        std::string decoded;
    };
    // An "=" that neither starts two hex digits nor ends a line stays as it is, which is why
    // "end=" keeps it and "end=\n" loses it. Blanks before a line break are dropped, also those
    // behind a soft break's "=".
    const std::vector<Case> cases = {
        {"a=3Db", "a=b"},         {"x=\ny", "xy"},        {"x=  \ny", "xy"},
        {"abc  \nd", "abc\r\nd"}, {"a b\t c", "a b\t c"}, {"=41=4a=4A", "AJJ"},
        {"=G1 =4", "=G1 =4"},     {"=4G", "=4G"},         {"a==41", "a=A"},
        {"end=", "end="},         {"end=\n", "end"},      {"", ""},
    };
    TransferDecodingDataMaker decoding;
    for (const Case& c : cases) {
        for (std::size_t piece : {0, 1, 2, 3}) {
            RecordingDataReceiver decoded;
            MimeTesting::FeedLines(decoding("quoted-printable", decoded), c.encoded, piece);
            EXPECT_EQ(decoded.Joined(), c.decoded) << c.encoded << " in pieces of " << piece;
        }
    }
}

TEST(QuotedPrintableLineMaker, AnEscapeSplitBetweenPiecesIsDecoded) {
    RecordingLineReceiver lines;
    QuotedPrintableLineMaker maker;
    LineReceiver& receiver = maker(lines);
    receiver.Start(0);
    receiver.Receive(ConstData("=4"));
    receiver.Receive(ConstData("1"));
    // Until the next piece arrives this could be a soft line break with trailing blanks; the b
    // shows that it is text, so both blanks must come out.
    receiver.Receive(ConstData("= "));
    receiver.Receive(ConstData(" b"));
    receiver.ReceiveEnd(7);
    std::string text;
    // Only the text events are joined, so the result does not depend on how the maker cuts its
    // output.
    for (const std::string& event : lines.events)
        if (event.starts_with("T:")) text += event.substr(2);
    EXPECT_EQ(text, "A=  b");
}

} // namespace
