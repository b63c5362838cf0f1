// Responses and their readers: the image of a response byte for byte, the reason phrases, the
// error page, the agent-status header, the redirect, and files whole and in ranges, handed to
// writers that take what they choose.
#include "agent/webserver/protocol/HTTPResponse.h"
#include "agent/webserver/protocol/AsyncHTTPReaders.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes at most `limit` bytes per call (all when 0 is not set), and keeps them.
struct TakingWriter : AsyncDataWriter {
    // The default is the largest 32-bit number, so a writer made without a limit takes every offer
    // whole. A limit of 0 takes nothing.
    explicit TakingWriter(std::uint32_t limit = ~0u) : limit(limit) {}
    void Write(ConstBuffer& bytes) override {
        const std::uint32_t taken = std::min(limit, bytes.Size());
        received.append(reinterpret_cast<const char*>(bytes.Cursor()), taken);
        // Moving the cursor is how a writer reports what it took. Bytes left in the buffer are the
        // reader's to offer again.
        bytes.Skip(taken);
    }
    std::uint32_t limit;
    std::string received;
};

std::string Drain(AsyncDataReader& reader, std::uint32_t maximum = 65536) {
    TakingWriter writer;
    // The cap on rounds turns a reader that never finishes into a failed expectation instead of a
    // test that hangs.
    for (int rounds = 0; !reader.Finished() && rounds < 100000; ++rounds)
        reader.Write(writer, maximum);
    EXPECT_TRUE(reader.Finished());
    return writer.received;
}

// The cast lets a test ask for codes that have no named constant, such as 299.
std::string Phrase(int code) {
    return UTF8ToStd(ReasonPhrase(HTTP::StatusCode(code)));
}

TEST(HTTPResponseTest, TheImageOfAResponse) {
    HTTPResponse response(HTTP::OK, U8("hello"));
    response.Header(U8("X-A"), U8("1"));
    AsyncHTTPResponseReader reader(response, U8(""));
    // The length is added after the response's own headers: 17 bytes of status line, 8 of X-A, 19
    // of length, 2 of blank line and 5 of body make 51.
    EXPECT_EQ(reader.Image(), "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 5\r\n\r\nhello");
    // Sent at most 3 bytes at a time, the 51 bytes take 17 writes and must add up to the same
    // image.
    EXPECT_EQ(Drain(reader, 3), reader.Image());

    // The extra lines first; a length of its own is kept; two values, two lines.
    HTTPResponse own(HTTP::OK, U8("abc"));
    // The length is given in lower case, so the reader has to find it without regard to case, or
    // it would add a second one.
    own.Header(U8("content-length"), U8("3")).Header(U8("B"), U8("x")).Header(U8("b"), U8("y"));
    AsyncHTTPResponseReader ownReader(own, U8("Date: d\r\n"));
    EXPECT_EQ(ownReader.Image(),
              "HTTP/1.1 200 OK\r\nDate: d\r\nB: x\r\nB: y\r\ncontent-length: 3\r\n\r\nabc");

    // The response is a temporary that is gone after this line, so the reader can't depend on it
    // later. An unknown code leaves the phrase empty but keeps the space before it.
    AsyncHTTPResponseReader odd(HTTPResponse(HTTP::StatusCode(299), U8("")), U8(""));
    EXPECT_EQ(odd.Image(), "HTTP/1.1 299 \r\nContent-Length: 0\r\n\r\n");
}

TEST(HTTPResponseTest, AWriterThatTakesLessIsOfferedTheRestFirst) {
    AsyncHTTPResponseReader reader(PlainTextHTTPResponse(U8("0123456789")), U8(""));
    TakingWriter writer(4);
    EXPECT_EQ(reader.Write(writer, 0), 0u);
    while (!reader.Finished())
        EXPECT_LE(reader.Write(writer, 7), 4u);
    EXPECT_EQ(writer.received, reader.Image());
}

TEST(HTTPResponseTest, ReasonPhrasesAndTheErrorPage) {
    EXPECT_EQ(Phrase(302), "Object Moved");
    EXPECT_EQ(Phrase(507), "InsufficientStorage");
    EXPECT_EQ(Phrase(414), "Request-URI Too Long");
    // An unknown code gives an empty phrase, not an error, and the error page below then shows the
    // code with nothing after the dashes.
    EXPECT_EQ(Phrase(299), "");
    const HTTPResponse page = ErrorHTTPResponse(HTTP::NotFound);
    EXPECT_EQ(page.StatusCode(), HTTP::NotFound);
    EXPECT_EQ(page.BodyBytes(), "<!DOCTYPE html><html><head><title>Error</title></head><body>"
                                "<h1>404 -- Not Found</h1></body></html>");
    EXPECT_EQ(UTF8ToStd(page.Headers().ValueOrEmpty(U8("content-type"))),
              "text/html; charset=UTF-8");
    EXPECT_NE(ErrorHTTPResponse(HTTP::ObjectMoved).BodyBytes().find("302 -- Object Moved"),
              std::string::npos);
    EXPECT_NE(ErrorHTTPResponse(HTTP::StatusCode(299)).BodyBytes().find("<h1>299 -- </h1>"),
              std::string::npos);
}

TEST(HTTPResponseTest, ReadyMadeResponses) {
    // The status header is 1 for success and 0 for the error code, whatever the body holds.
    for (const auto& [code, status] : {std::pair{HTTP::OK, "1"}, std::pair{HTTP::NotFound, "0"}}) {
        const HTTPResponse response = ClientHTTPResponse(code);
        EXPECT_EQ(UTF8ToStd(response.Headers().ValueOrEmpty(U8("x-tarnel-ridezevi-status"))),
                  status);
        EXPECT_FALSE(response.HasBody());
        AsyncHTTPResponseReader reader(response, U8(""));
        // A response without a body still states a length of 0.
        EXPECT_NE(reader.Image().find("\r\nContent-Length: 0\r\n\r\n"), std::string::npos);
    }
    EXPECT_EQ(ClientHTTPResponse(HTTP::OK, U8("t")).BodyBytes(), "t");
    // The length is passed because the data starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(
        UTF8ToStd(
            BinaryHTTPResponse(std::string("\0\1", 2)).Headers().ValueOrEmpty(U8("Content-Type"))),
        "application/octet-stream");
    EXPECT_EQ(BinaryHTTPResponse(std::string("\0\1", 2)).BodyBytes(), std::string("\0\1", 2));
    EXPECT_EQ(UTF8ToStd(ApplicationXMLHTTPResponse(HTTP::OK, U8("<a/>"))
                            .Headers()
                            .ValueOrEmpty(U8("Content-Type"))),
              "application/xml");

    HTTPResponse base(HTTP::OK, U8("body"));
    base.Header(U8("A"), U8("1")).Header(U8("B"), U8("2"));
    HTTPResponse other(HTTP::NotFound, U8(""));
    other.Header(U8("a"), U8("3"));
    // The other response's status wins and its headers replace those of the same name, whatever
    // their case. Its body counts only when it isn't empty.
    base.OverrideWith(other);
    EXPECT_EQ(base.StatusCode(), HTTP::NotFound);
    EXPECT_EQ(base.BodyBytes(), "body") << "an empty body leaves this one";
    EXPECT_EQ(UTF8ToStd(base.Headers().ValueOrEmpty(U8("A"))), "3");
    EXPECT_EQ(UTF8ToStd(base.Headers().ValueOrEmpty(U8("B"))), "2");
}

TEST(HTTPResponseTest, TheRedirectToHttps) {
    HTTPHeaders request;
    request.Add(U8("Host"), U8("peer:52311"));
    const HTTPResponse redirect = RedirectToHttpsResponse(URL(U8("/a?b")), request);
    EXPECT_EQ(redirect.StatusCode(), HTTP::MovedPermanently);
    // The host and port come from the request's Host header and the path and query from the URL.
    // The port stays as the client sent it.
    EXPECT_EQ(UTF8ToStd(redirect.Headers().ValueOrEmpty(U8("Location"))), "https://peer:52311/a?b");
    EXPECT_NE(redirect.BodyBytes().find("301 -- Moved Permanently"), std::string::npos);
}

class AsyncHTTPFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 1000; ++i)
            content.push_back(char('a' + i % 26));
        // The content is 1000 letters in a repeating alphabet, so a range read from a wrong offset
        // shows as different text.
        path = folder.WriteFile("Content1.txt", content);
    }
    // Both ends of the range are inclusive, and a last byte of ~0ull means up to the end of the
    // file. An empty file name stands for the fixture's own file.
    std::unique_ptr<AsyncHTTPFileReader> Reader(std::uint64_t first, std::uint64_t last,
                                                const std::string& file = "",
                                                const char* extra = "",
                                                Instant modified = Instant(946684800000000LL)) {
        auto opened = std::make_unique<FileReadingPath>(
            FileLocation(StdToUTF8Ref(file.empty() ? path : file)), false);
        // This response is local and dies on return, so the reader must be done with it, or hold
        // what it needs, once it is constructed.
        HTTPResponse response;
        response.Header(U8("X-Z"), U8("z"));
        return std::make_unique<AsyncHTTPFileReader>(std::move(opened), std::pair{first, last},
                                                     modified, response,
                                                     ConstData(ConstCString(extra)));
    }
    // The image must contain the blank line that ends the head. Without it, npos + 4 wraps round
    // to 3 and the cut falls after the third byte.
    static std::string Head(const std::string& image) {
        return image.substr(0, image.find("\r\n\r\n") + 4);
    }
    static std::string Body(const std::string& image) {
        return image.substr(image.find("\r\n\r\n") + 4);
    }

    Testing::TemporaryFolder folder;
    std::string content;
    std::string path;
};

TEST_F(AsyncHTTPFileReaderTest, WholeFilesAndRanges) {
    const std::string whole = Drain(*Reader(0, ~0ull, "", "Date: d\r\n"));
    EXPECT_EQ(Head(whole), "HTTP/1.1 200 OK\r\nDate: d\r\nContent-Length: 1000\r\n"
                           "Last-Modified: Sat, 01 Jan 2000 00:00:00 +0000\r\nX-Z: z\r\n\r\n");
    EXPECT_EQ(Body(whole), content);
    // A range that covers the whole file is answered like no range at all. The image differs only
    // by the Date line, the 9 bytes from 17 to 26, which this reader wasn't given.
    EXPECT_EQ(Drain(*Reader(0, 999)), whole.substr(0, 17) + whole.substr(26)) << "also 200";

    // The last position is cut to the end of the file, so 500-5000 becomes 500-999, which is 500
    // bytes. A start beyond the end moves to the last byte: 2000-3000 becomes 999-999, one byte.
    const struct {
        std::uint64_t first, last;
        const char* range;
        std::size_t from, count;
    } ranges[] = {
        {10, 19, "bytes 10-19/1000", 10, 10},
        {500, 5000, "bytes 500-999/1000", 500, 500},
        {2000, 3000, "bytes 999-999/1000", 999, 1},
    };
    for (const auto& r : ranges) {
        // Pieces of 7 bytes make the head and the body break at many places, which must not show
        // in the result.
        const std::string image = Drain(*Reader(r.first, r.last), 7);
        EXPECT_EQ(Head(image),
                  "HTTP/1.1 206 Partial Content\r\nContent-Range: " + std::string(r.range) +
                      "\r\nContent-Length: " + std::to_string(r.count) +
                      "\r\nLast-Modified: Sat, 01 Jan 2000 00:00:00 +0000\r\n"
                      "X-Z: z\r\n\r\n");
        EXPECT_EQ(Body(image), content.substr(r.from, r.count)) << r.range;
    }
}

TEST_F(AsyncHTTPFileReaderTest, AnEmptyFile) {
    const std::string empty = folder.WriteFile("Empty.txt", "");
    // An empty file has no byte to which the range 10-20 could be cut, so the answer is an
    // ordinary 200 with a length of 0.
    auto reader = Reader(10, 20, empty);
    EXPECT_FALSE(reader->Finished()) << "the head waits";
    const std::string image = Drain(*reader);
    // 36 is the length of the status line, 17 bytes, and the length line, 19 bytes.
    EXPECT_EQ(image.substr(0, 36), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n");
    EXPECT_EQ(Body(image), "");
}

TEST_F(AsyncHTTPFileReaderTest, AMaximumOfZeroReadsNothing) {
    auto reader = Reader(0, ~0ull);
    TakingWriter writer;
    // The maximum covers the head as well, so not even the status line goes out.
    EXPECT_EQ(reader->Write(writer, 0), 0u);
    EXPECT_EQ(writer.received, "");
}

// Each response shows its own file's time, whichever time the response before it showed.
TEST_F(AsyncHTTPFileReaderTest, EachResponseShowsItsOwnModificationTime) {
    // The times differ by one second, return to an earlier value and then jump by years. A date
    // text kept from the response before would show up as a wrong line in one of these steps.
    const struct {
        std::int64_t seconds;
        const char* text;
    } times[] = {{946684800, "Sat, 01 Jan 2000 00:00:00 +0000"},
                 {946684801, "Sat, 01 Jan 2000 00:00:01 +0000"},
                 {946684800, "Sat, 01 Jan 2000 00:00:00 +0000"},
                 {1041607230, "Fri, 03 Jan 2003 15:20:30 +0000"}};
    for (const auto& time : times) {
        const std::string head =
            Head(Drain(*Reader(0, ~0ull, "", "", Instant(time.seconds * 1000000))));
        EXPECT_NE(head.find(std::string("\r\nLast-Modified: ") + time.text + "\r\n"),
                  std::string::npos)
            << head;
    }
}

TEST_F(AsyncHTTPFileReaderTest, AHeadLongerThanTheInlineBytes) {
    // The extra line alone is 8 + 5000 + 2 = 5010 bytes, and it has to appear in the head
    // unbroken.
    const std::string extra = "X-Long: " + std::string(5000, 'l') + "\r\n";
    const std::string image = Drain(*Reader(0, ~0ull, "", extra.c_str()));
    EXPECT_NE(Head(image).find(extra), std::string::npos);
    EXPECT_EQ(Body(image), content);
}

TEST_F(AsyncHTTPFileReaderTest, AWriterTakingRandomAmountsGetsEveryByteOnce) {
    // The fixed seed repeats the same bytes and amounts on every run, so a failure can be
    // reproduced.
    std::mt19937 random(7);
    std::string large(1 << 20, '\0');
    for (char& byte : large)
        byte = char(random());
    const std::string file = folder.WriteFile("Large.bin", large);
    auto reader = Reader(0, ~0ull, file);
    TakingWriter writer;
    while (!reader->Finished()) {
        // The writer's limit and the maximum vary independently, and either can be 0. Such a round
        // moves nothing and the loop goes on.
        writer.limit = random() % 70000;
        reader->Write(writer, std::uint32_t(random() % 100000));
    }
    // The sizes are compared first because they print usefully. The content is compared as a plain
    // truth value so that a failure doesn't print a megabyte of random bytes.
    EXPECT_EQ(Body(writer.received).size(), large.size());
    EXPECT_TRUE(Body(writer.received) == large);
}

// The writer a TLS connection is: each offer is taken whole or not at all, and an offer that was
// refused must come again with the same bytes first and no shorter. It records every offer.
struct WholeOrNothingWriter : AsyncDataWriter {
    // An offer is first checked against the one refused before it, then refused or taken. A
    // refusal returns without moving the cursor, which tells the reader that nothing went out.
    void Write(ConstBuffer& bytes) override {
        const std::string offer(reinterpret_cast<const char*>(bytes.Cursor()), bytes.Size());
        offers.push_back(offer.size());
        if (!refused.empty()) {
            // The retry may be longer than the refused offer as long as it starts with the same
            // bytes. Once a retry has broken this, the flag stays false for the rest of the test.
            retriesKept = retriesKept && offer.size() >= refused.size() &&
                          offer.compare(0, refused.size(), refused) == 0;
            refused.clear();
        }
        // The request to refuse is used up by one offer, so the retry that follows is taken.
        if (refuseNext) {
            refuseNext = false;
            refused = offer;
            return;
        }
        received += offer;
        bytes.Skip(bytes.Size());
    }
    bool refuseNext = false;
    bool retriesKept = true;
    std::string refused;
    std::string received;
    std::vector<std::size_t> offers;
};

// A burst larger than the piece the reader reads at a time goes out whole in one Write (the
// pacer takes a shorter count for a socket that is full), in offers of at most 64 KiB, and an
// offer refused in the middle of a burst comes again first, whole.
TEST_F(AsyncHTTPFileReaderTest, ABurstGoesOutInPiecesAndARefusedPieceComesAgain) {
    std::mt19937 random(11);
    std::string large(4 << 20, '\0');
    for (char& byte : large)
        byte = char(random());
    auto reader = Reader(0, ~0ull, folder.WriteFile("Large.bin", large));
    WholeOrNothingWriter writer;
    constexpr std::uint32_t cBurst = 1 << 20;
    // The count includes the head. At 64 KiB an offer, 1 MiB needs at least 16 offers inside this
    // single call.
    EXPECT_EQ(reader->Write(writer, cBurst), cBurst) << "a writer that takes all takes the burst";
    // The sizes cover many pieces, three pieces and a rest (200000 = 3 * 65536 + 3392), exactly
    // one piece and less than one. With the first burst they total 3414264 bytes, less than the
    // 4194304 of the file, so no write here runs short for lack of data.
    for (std::uint32_t burst : {cBurst, 200000u, 65536u, 3000u, cBurst}) {
        const std::size_t before = writer.offers.size();
        writer.refuseNext = true;
        // A refused first piece must end the call with a count of 0, although more of the burst
        // remained.
        EXPECT_EQ(reader->Write(writer, burst), 0u);
        EXPECT_EQ(writer.offers.size(), before + 1) << "nothing is offered after a refusal";
        EXPECT_EQ(reader->Write(writer, burst), burst) << "the retry";
    }
    while (!reader->Finished())
        reader->Write(writer, cBurst);
    EXPECT_TRUE(writer.retriesKept);
    EXPECT_LE(*std::max_element(writer.offers.begin(), writer.offers.end()), 65536u);
    EXPECT_TRUE(Body(writer.received) == large);
}

// A file cut short while it is sent: the reader gives what is left and never finishes, so the
// connection cannot take the cut body for a whole one.
TEST_F(AsyncHTTPFileReaderTest, AFileCutShortNeverFinishes) {
    auto reader = Reader(0, ~0ull);
    // The file is cut after the reader was made, so the reader still counts on 1000 bytes when
    // only 100 are left.
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    TakingWriter writer;
    // 50 writes of 64 bytes allow 3200 in all, more than the head and the full 1000 bytes need, so
    // it isn't a lack of rounds that keeps the reader unfinished. Drain won't do here, as it
    // expects the reader to finish.
    for (int i = 0; i < 50; ++i)
        reader->Write(writer, 64);
    EXPECT_FALSE(reader->Finished());
    EXPECT_EQ(Body(writer.received), content.substr(0, 100));
}

} // namespace
