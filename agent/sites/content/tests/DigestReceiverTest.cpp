// Tests of the nesting walk of content message files: default types inside digests, signatures
// dropped, folded and mixed-case headers, integer and retry-period values, positions, unended
// headers and the depth limit; each file is also fed in small pieces.
#include "agent/sites/content/DigestReceiver.h"
#include "agent/sites/content/ActionRetryPeriodMaker.h"
#include "foundation/formats/mime/IntegerMaker.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct ReadMessage {
    unsigned depth = 0;
    std::uint32_t type = 0;
    std::string subject;
    std::uint32_t offer = 0;
    std::int64_t retrySeconds = -1;
    std::string body;
    std::uint64_t start = 0;
    std::uint64_t bodyAt = 0;
    std::uint64_t end = 0;
    bool ended = false;
};

// Keeps one record per message: its depth, type, a few header values and the lines of a leaf.
class RecordingReader : public DigestReceiver {
public:
    std::vector<ReadMessage> messages;
    // Read the parts of multipart/mixed and multipart/related bodies as well.
    bool openLeaves = false;

    void Start(std::uint64_t position) override {
        DigestReceiver::Start(position);
        open_.push_back(messages.size());
        messages.push_back({});
        messages.back().depth = Depth();
        messages.back().start = position;
    }
    DataReceiver& StartField(std::uint64_t position, ConstData name) override {
        const std::string field = MakeString(name);
        ReadMessage& message = messages[open_.back()];
        if (field == "content-type") return ContentTypeField();
        if (field == "subject") return subject_(message.subject);
        if (field == "x-offer") return integer_(message.offer);
        if (field == "action-try-delay") return period_(retry_);
        return DigestReceiver::StartField(position, name);
    }
    void EndField(std::uint64_t) override {
        ReadMessage& message = messages[open_.back()];
        if (retry_.Microseconds() >= 0) message.retrySeconds = retry_.Microseconds() / 1000000;
        retry_ = TimeInterval(-1);
    }
    LineReceiver& StartBody(std::uint64_t position) override {
        ReadMessage& message = messages[open_.back()];
        message.bodyAt = position;
        LineReceiver& lines = openLeaves ? DigestReceiver::StartLeafBody(position)
                                         : DigestReceiver::StartBody(position);
        message.type = CurrentType().Value();
        if (&lines != &IgnoreLineReceiver::Instance()) return lines;
        body_.target = &message.body;
        return body_;
    }
    void ReceiveEnd(std::uint64_t position) override {
        if (openLeaves)
            DigestReceiver::ReceiveLeafEnd(position);
        else
            DigestReceiver::ReceiveEnd(position);
        ReadMessage& message = messages[open_.back()];
        message.end = BodyPosition();
        message.ended = true;
        open_.pop_back();
    }

private:
    class BodyLines : public LineReceiver {
    public:
        std::string* target = nullptr;
        void Start(std::uint64_t) override {}
        void Receive(ConstData text) override { target->append(MakeString(text)); }
        void ReceiveLineBreak(Range<std::uint64_t>) override { target->push_back('|'); }
        void ReceiveEnd(std::uint64_t) override {}
        using LineReceiver::Receive;
    };

    std::vector<std::size_t> open_;
    StringReceiver subject_;
    IntegerMaker integer_;
    ActionRetryPeriodMaker period_;
    TimeInterval retry_{-1};
    BodyLines body_;
};

// Reads `file` in pieces of `piece` bytes (0: whole).
std::vector<ReadMessage> ReadFile(const std::string& file, std::size_t piece = 0,
                                  bool openLeaves = false) {
    RecordingReader reader;
    reader.openLeaves = openLeaves;
    DigestMaker maker(reader);
    maker.Start();
    const std::size_t step = piece == 0 ? std::max<std::size_t>(file.size(), 1) : piece;
    for (std::size_t from = 0; from < file.size(); from += step)
        maker.Receive(ConstData(std::string_view(file).substr(from, step)));
    maker.ReceiveEnd();
    EXPECT_EQ(reader.Depth(), 0u);
    return reader.messages;
}

std::string Describe(const std::vector<ReadMessage>& messages) {
    std::string text;
    for (const ReadMessage& m : messages)
        text += std::to_string(m.depth) + ":" + std::to_string(m.type) + ":" + m.subject + ":" +
                std::to_string(m.offer) + ":" + std::to_string(m.retrySeconds) + ":" + m.body +
                ":" + std::to_string(m.start) + "-" + std::to_string(m.bodyAt) + "-" +
                std::to_string(m.end) + (m.ended ? "" : "!") + "\n";
    return text;
}

// Every piece size from 1 to 16 gives the same records as the whole file.
void ExpectSameInPieces(const std::string& file, bool openLeaves = false) {
    const std::string whole = Describe(ReadFile(file, 0, openLeaves));
    for (std::size_t piece = 1; piece <= 16; ++piece)
        EXPECT_EQ(Describe(ReadFile(file, piece, openLeaves)), whole) << "piece " << piece;
}

const std::string digestFile = "Content-Type: multipart/digest; boundary=\"b1\"\r\n"
                               "\r\n"
                               "preamble\r\n"
                               "--b1\r\n"
                               "\r\n"
                               "Subject: first\r\n"
                               "\r\n"
                               "one\r\n"
                               "--b1\r\n"
                               "\r\n"
                               "Subject: second\r\n"
                               "\r\n"
                               "two\r\n"
                               "--b1--\r\n"
                               "epilogue\r\n";

TEST(DigestReceiverTest, DigestPartsWithoutContentTypeAreMessagesWithHeaders) {
    const std::vector<ReadMessage> messages = ReadFile(digestFile);
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].type, std::uint32_t{MIMEType::multipartDigest});
    // Each part is a message/rfc822 whose body is the message with the subject.
    EXPECT_EQ(messages[1].depth, 2u);
    EXPECT_EQ(messages[1].type, std::uint32_t{MIMEType::messageRFC822});
    EXPECT_EQ(messages[2].depth, 3u);
    EXPECT_EQ(messages[2].type, std::uint32_t{MIMEType::textPlain});
    EXPECT_EQ(messages[2].subject, "first");
    EXPECT_EQ(messages[2].body, "one");
    EXPECT_EQ(messages[4].subject, "second");
    EXPECT_EQ(messages[4].body, "two");
    for (const ReadMessage& m : messages)
        EXPECT_TRUE(m.ended);
    // The inner message starts behind the part's empty line and ends before the boundary's break.
    const std::size_t firstSubject = digestFile.find("Subject: first");
    EXPECT_EQ(messages[2].start, firstSubject);
    EXPECT_EQ(messages[2].bodyAt, digestFile.find("one\r\n"));
    EXPECT_EQ(messages[2].end, digestFile.find("one\r\n") + 3);
    EXPECT_EQ(messages[0].end, digestFile.size());
    ExpectSameInPieces(digestFile);
}

TEST(DigestReceiverTest, ASignedDigestYieldsItsMessagesAndNothingOfItsSignature) {
    const std::string file =
        "content-type: Multipart/Signed; protocol=\"application/pkcs7-signature\";"
        " micalg=sha1; BOUNDARY=\"outer\"\r\n"
        "\r\n"
        "--outer\r\n" +
        digestFile +
        "--outer\r\n"
        "Content-Type: application/pkcs7-signature\r\n"
        "Subject: signature\r\n"
        "\r\n"
        "AAAA\r\n"
        "--outer--\r\n";
    const std::vector<ReadMessage> messages = ReadFile(file);
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0].type, std::uint32_t{MIMEType::multipartSigned});
    EXPECT_EQ(messages[1].type, std::uint32_t{MIMEType::multipartDigest});
    EXPECT_EQ(messages[3].subject, "first");
    EXPECT_EQ(messages[5].subject, "second");
    for (const ReadMessage& m : messages) {
        EXPECT_NE(m.subject, "signature");
        EXPECT_EQ(m.body.find("AAAA"), std::string::npos);
    }
    ExpectSameInPieces(file);
}

TEST(DigestReceiverTest, FoldedAndMixedCaseHeadersArriveAsOneValue) {
    const std::string file = "SUBJECT: a long\r\n"
                             " \t title\r\n"
                             "X-Offer: 1\r\n"
                             "\r\n"
                             "body\r\n";
    const std::vector<ReadMessage> messages = ReadFile(file);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].subject, "a long title");
    EXPECT_EQ(messages[0].offer, 1u);
    EXPECT_EQ(messages[0].type, std::uint32_t{MIMEType::textPlain});
    ExpectSameInPieces(file);
}

TEST(DigestReceiverTest, IntegerAndRetryPeriodValues) {
    struct Case {
        std::string offer;
        std::uint32_t expected;
    };
    const Case integers[] = {
        {" 4 2", 42}, {"42a", 0}, {"4294967296", 0}, {"4294967295", 4294967295u},
        {"", 0},      {"\t7", 7},
    };
    for (const Case& c : integers) {
        const std::vector<ReadMessage> messages = ReadFile("x-offer: " + c.offer + "\n\n");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].offer, c.expected) << '"' << c.offer << '"';
    }
    struct Period {
        std::string text;
        std::int64_t seconds;
    };
    const Period periods[] = {{"2 HOURS", 7200}, {"2hours", 900}, {"3 parsecs", 900}};
    for (const Period& p : periods) {
        const std::vector<ReadMessage> messages = ReadFile("Action-Try-Delay: " + p.text + "\n\n");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].retrySeconds, p.seconds) << p.text;
    }
}

TEST(DigestReceiverTest, EmptyFileGivesNothingAndAnUnendedHeaderOneMessageWithEmptyBody) {
    EXPECT_TRUE(ReadFile("").empty());
    const std::string file = "Subject: only a header\r\nX-Offer: 3";
    const std::vector<ReadMessage> messages = ReadFile(file);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].subject, "only a header");
    EXPECT_EQ(messages[0].offer, 3u);
    EXPECT_EQ(messages[0].body, "");
    EXPECT_TRUE(messages[0].ended);
    EXPECT_EQ(messages[0].end, file.size());
    ExpectSameInPieces(file);
}

TEST(DigestReceiverTest, ADigestWithoutClosingBoundaryEndsWithTheData) {
    const std::string file = digestFile.substr(0, digestFile.find("--b1--"));
    const std::vector<ReadMessage> messages = ReadFile(file);
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[4].subject, "second");
    for (const ReadMessage& m : messages)
        EXPECT_TRUE(m.ended);
    ExpectSameInPieces(file);
}

TEST(DigestReceiverTest, LeafContainersOpenOnlyForLeafReaders) {
    const std::string file =
        "Content-Type: multipart/related; type=\"Application/X-Tarnel-Ridezevi-Analysis\";"
        " boundary=r\r\n"
        "\r\n"
        "--r\r\n"
        "Subject: part\r\n"
        "\r\n"
        "text\r\n"
        "--r--\r\n";
    const std::vector<ReadMessage> closed = ReadFile(file);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].type, std::uint32_t{MIMEType::multipartRelated});
    const std::vector<ReadMessage> open = ReadFile(file, 0, true);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1].subject, "part");
    EXPECT_EQ(open[1].body, "text");
    ExpectSameInPieces(file, true);

    RecordingReader reader;
    reader.Reset();
    MessageMaker maker(reader);
    LineMaker lines(maker);
    lines.Start();
    lines.Receive(ConstData(std::string_view(file).substr(0, file.find("\r\n\r\n") + 4)));
    EXPECT_TRUE(reader.AnalysisType());
}

TEST(DigestReceiverTest, UnknownTypesAreSkippedNotErrors) {
    const std::string file = "Content-Type: multipart/digest; boundary=x\n\n"
                             "--x\n"
                             "Content-Type: foo/bar\n\n"
                             "opaque\n"
                             "--x\n"
                             "Content-Type: multipart/weird; boundary=y\n\n"
                             "--y\n\ninner\n--y--\n"
                             "--x--\n";
    const std::vector<ReadMessage> messages = ReadFile(file);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].type, 0x7000u);
    EXPECT_EQ(messages[2].type, 0x500Eu);
}

TEST(DigestReceiverTest, AMalformedContentTypeFailsTheFile) {
    EXPECT_THROW(ReadFile("Content-Type: multipart/digest; boundary=\x01x\n\n"), InvalidMIMEData);
}

// message/rfc822 nested `levels` deep.
std::string NestedFile(unsigned levels) {
    std::string file;
    for (unsigned i = 0; i < levels; ++i)
        file += "Content-Type: message/rfc822\n\n";
    return file + "Subject: deep\n\nbottom\n";
}

TEST(DigestReceiverTest, NestingBeyondTheLimitFailsTheFileNotTheStack) {
    const std::vector<ReadMessage> messages = ReadFile(NestedFile(DigestReceiver::maxDepth - 1));
    ASSERT_EQ(messages.size(), DigestReceiver::maxDepth);
    EXPECT_EQ(messages.back().subject, "deep");
    EXPECT_EQ(messages.back().body, "bottom|");
    EXPECT_THROW(ReadFile(NestedFile(DigestReceiver::maxDepth)), InvalidMIMEData);
    EXPECT_THROW(ReadFile(NestedFile(100000)), InvalidMIMEData);
}

TEST(DigestReceiverTest, ReadDigestReadsAWholeFileAndResetsTheReader) {
    RecordingReader reader;
    ConstDataReader data{ConstData(std::string_view(digestFile))};
    ReadDigest(data, reader);
    ASSERT_EQ(reader.messages.size(), 5u);
    EXPECT_EQ(reader.messages[4].subject, "second");
    EXPECT_EQ(reader.Depth(), 0u);
    EXPECT_EQ(reader.CurrentType().Value(), std::uint32_t{MIMEType::messageRFC822});
}

} // namespace

namespace {

TEST(DigestReceiverTest, AnOverlongHashNameInAContentTypeIsInvalidMIMEData) {
    const std::string file = "Content-Type: multipart/signed; micalg=" + std::string(40, 'a') +
                             "; boundary=s\n\n--s\n\nSubject: x\n\n--s--\n";
    EXPECT_THROW(ReadFile(file), InvalidMIMEData);
    EXPECT_THROW(ReadFile(file, 3), InvalidMIMEData);
}

} // namespace

namespace {

TEST(DigestReceiverTest, AReaderThatFailedOneFileReadsTheNextAfresh) {
    RecordingReader reader;
    DigestMaker maker(reader);
    const std::string deep = NestedFile(DigestReceiver::maxDepth + 5);
    maker.Start();
    EXPECT_THROW(maker.Receive(ConstData(std::string_view(deep))), InvalidMIMEData);
    reader.messages.clear();
    maker.Start();
    maker.Receive(ConstData(std::string_view(digestFile)));
    maker.ReceiveEnd();
    EXPECT_EQ(Describe(reader.messages), Describe(ReadFile(digestFile)));
}

} // namespace
