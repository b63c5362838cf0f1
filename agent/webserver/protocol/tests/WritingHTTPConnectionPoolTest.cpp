// The pool of writing connections: request paths mapped under the document root, the answers to
// files that cannot be sent, the limit of transfers at once, the head of a file response with its
// fixed and content headers, the server header lines, the byte range, and the bandwidth shares of
// a pass, in either locale.
#include "agent/webserver/protocol/WritingHTTPConnectionPool.h"

#include "agent/webserver/config/tests/RecordingLogger.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t cNow = 1700000000LL * 1000000; // 2023-11-14 22:13:20 UTC

// Given to the pool as its wall clock, so that "now" is a fixed moment and a file can be dated
// after it.
Instant WallClock() {
    return Instant(cNow);
}

HTTPHeaders One(const char* name, const char* value) {
    HTTPHeaders headers;
    headers.Add(StdToUTF8Ref(name), StdToUTF8Ref(value));
    return headers;
}

// Request keeps one end of a socket pair in peers and gives the other to the request, SendFile or
// SendResponse queues it in the pool, and Run pumps the pool until it is empty while collecting
// what the peers receive. Tests change configuration after the pool is made and expect the change
// to take effect, so the two stay linked.
class WritingHTTPConnectionPoolTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        configuration.SetDefaults();
        // With keep-alive off, the heads would carry a "Connection: close" line and the exact
        // comparisons below would fail.
        configuration.useKeepAlive = true;
        configuration.documentRoot = FileLocation(StdToUTF8Ref(root.Path()));
        ASSERT_EQ(::mkdir(root.Child("folder").c_str(), 0755), 0);
        root.WriteFile("folder/Content1.txt", "in the folder");
        root.WriteFile("Content1.txt", "0123456789");
        root.WriteFile("report.html", "<p/>");
        pool =
            std::make_unique<WritingHTTPConnectionPool>(configuration, &TimeMark::Now, &WallClock);
    }
    void TearDown() override {
        // The pool goes first, which ends its connections while the peers' descriptors are still
        // open.
        pool.reset();
        for (int descriptor : peers)
            ::close(descriptor);
    }

    // A request from `address` on one end of a socket pair (none when `withSocket` is false).
    std::shared_ptr<HTTPRequestParameters>
    Request(HTTPHeaders headers = {}, const char* address = "192.0.2.7", bool withSocket = true) {
        auto request = std::make_shared<HTTPRequestParameters>();
        request->clientAddress = UTextToIPAddress(StdToUTF8Ref(address));
        request->method = HTTPMethod::Get();
        request->headers = std::move(headers);
        // Without a socket the request can be queued and counted but not pumped. The tests of
        // bandwidth shares use that, as they need thousands of connections and no data.
        if (withSocket) {
            int pair[2];
            // SOCK_NONBLOCK applies to both ends. Collect relies on it: its recv has to return
            // when a peer has nothing yet instead of stopping the loop that would produce the
            // data.
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair),
                      0);
            peers.push_back(pair[0]);
            request->socket = ConnectedSocket(AutoSOCKET(pair[1]), nullptr, request->clientAddress,
                                              configuration);
        }
        return request;
    }
    // Runs passes until every connection is gone; what each peer received, by request order.
    std::vector<std::string> Run() {
        // Sized by the peers known now, so requests must be made before the call. Peers from
        // earlier runs keep their index and yield empty strings, which makes back() the answer to
        // the newest request.
        std::vector<std::string> received(peers.size());
        // At most 2000 passes with waits of up to 10 ms bound the waiting at about 20 s, so a
        // stuck transfer ends in the size check below instead of hanging the test.
        for (int pass = 0; pass < 2000 && pool->Size() > 0; ++pass) {
            SocketSet sockets;
            pool->AddSocketsForSelect(sockets);
            if (!sockets.IsEmpty()) sockets.Select(TimeInterval::Millisecond() * 10);
            pool->PumpSockets(sockets, TimeMark::Now());
            // Draining the peers in each pass makes room in the socket buffers; a response larger
            // than a buffer could not finish otherwise.
            Collect(received);
        }
        Collect(received);
        EXPECT_EQ(pool->Size(), 0u);
        return received;
    }
    void Collect(std::vector<std::string>& received) {
        for (std::size_t i = 0; i < peers.size(); ++i) {
            char bytes[65536];
            // Ends on 0, when the pool has closed its end, as well as on -1, when nothing is
            // waiting.
            for (ssize_t got; (got = ::recv(peers[i], bytes, sizeof bytes, 0)) > 0;)
                received[i].append(bytes, std::size_t(got));
        }
    }
    std::string SendPath(const char* path, HTTPHeaders headers = {}) {
        // UTF-8 is given as the fallback encoding as well, so a name that is not valid UTF-8 gets
        // no second reading.
        pool->SendFile(Request(std::move(headers)), URLPath(StdToUTF8Ref(path)), GetUTF8Encoding(),
                       false);
        return Run().back();
    }
    static std::string StatusLine(const std::string& answer) {
        // Without a line end the whole text is returned, so an empty answer compares as an empty
        // status line.
        return answer.substr(0, answer.find("\r\n"));
    }
    static std::string Head(const std::string& answer) {
        // Includes the blank line, so the length of the result is the offset of the body. The
        // answer must hold a complete head.
        return answer.substr(0, answer.find("\r\n\r\n") + 4);
    }
    // The head without its "Date" line, which carries the time of the pass.
    static std::string HeadWithoutDate(const std::string& answer) {
        std::string head = Head(answer);
        const std::size_t date = head.find("Date: ");
        // Erases through the line end, leaving the neighbouring lines adjacent as if the line had
        // not been written.
        if (date != std::string::npos) head.erase(date, head.find("\r\n", date) + 2 - date);
        return head;
    }

    Testing::ScopedLocale locale;
    RecordingLogger logger;
    // Declared after logger and so destroyed before it: the installed logger is withdrawn while
    // the object still exists.
    ScopedHTTPServerLogger installed{logger};
    Testing::TemporaryFolder root;
    HTTPServerConfiguration configuration;
    std::unique_ptr<WritingHTTPConnectionPool> pool;
    // The peers' ends in the order of the requests, owned by the fixture. The answers of Run use
    // the same indexes.
    std::vector<int> peers;
};

TEST_P(WritingHTTPConnectionPoolTest, RequestPathsUnderTheDocumentRoot) {
    // Escapes are decoded before the path is judged: %2E is an ordinary dot, but a separator or
    // NUL hidden in an escape gives 400. So does "..", even where it would stay under the root. An
    // undecodable last name is merely not found, while an undecodable folder name is a bad
    // request.
    const struct {
        const char* path;
        const char* status;
    } cases[] = {
        {"/", "HTTP/1.1 404 Not Found"},
        {"/Content1.txt", "HTTP/1.1 200 OK"},
        {"/folder/Content1.txt", "HTTP/1.1 200 OK"},
        {"/folder%2FContent1.txt", "HTTP/1.1 400 Bad Request"},
        {"/folder%5CContent1.txt", "HTTP/1.1 400 Bad Request"},
        {"/../Content1.txt", "HTTP/1.1 400 Bad Request"},
        {"/folder/../Content1.txt", "HTTP/1.1 400 Bad Request"},
        // The name before a NUL is another file's.
        {"/Content1.txt%00.x", "HTTP/1.1 400 Bad Request"},
        {"/folder%00/Content1.txt", "HTTP/1.1 400 Bad Request"},
        {"/folder", "HTTP/1.1 404 Not Found"},
        {"/missing.txt", "HTTP/1.1 404 Not Found"},
        {"/%FF", "HTTP/1.1 404 Not Found"},
        {"/%FF/Content1.txt", "HTTP/1.1 400 Bad Request"},
        {"/Content1%2Etxt", "HTTP/1.1 200 OK"},
        // A link counts as what it points to; one to nothing or to a folder is no file.
        {"/link-to-file", "HTTP/1.1 200 OK"},
        {"/link-to-folder", "HTTP/1.1 404 Not Found"},
        {"/link-to-folder/Content1.txt", "HTTP/1.1 200 OK"},
        {"/dangling-link", "HTTP/1.1 404 Not Found"},
        {"/dangling-link/Content1.txt", "HTTP/1.1 404 Not Found"},
        {"/Content1.txt/more", "HTTP/1.1 404 Not Found"},
        {"/missing/Content1.txt", "HTTP/1.1 404 Not Found"},
    };
    // The links have to exist before the table runs; "gone" is never created, which leaves the
    // third one dangling.
    ASSERT_EQ(::symlink(root.Child("Content1.txt").c_str(), root.Child("link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink(root.Child("folder").c_str(), root.Child("link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink(root.Child("gone").c_str(), root.Child("dangling-link").c_str()), 0);
    for (const auto& c : cases)
        EXPECT_EQ(StatusLine(SendPath(c.path)), c.status) << c.path;
    // The file is requested twice: the length of the second answer's head tells where the body of
    // the first begins. This works because both heads are equally long.
    EXPECT_EQ(
        SendPath("/folder/Content1.txt").substr(Head(SendPath("/folder/Content1.txt")).size()),
        "in the folder");
}

TEST_P(WritingHTTPConnectionPoolTest, ANameNotFoundAsUTF8IsTriedInTheFallbackEncoding) {
    ASSERT_EQ(::mkdir(root.Child("caf\xc3\xa9").c_str(), 0755), 0);
    root.WriteFile("caf\xc3\xa9.txt", "utf-8");
    root.WriteFile("caf\xc3\xa9/Content1.txt", "inside");
    // In Latin-1 the byte E9 is é, whose UTF-8 form C3 A9 is what the names on disk contain. Alone
    // before ".txt" or "/", E9 is not valid UTF-8, so the first reading of those paths fails.
    const IANANamedTextEncoding latin1("ISO-8859-1");
    const auto send = [&](const char* path) {
        pool->SendFile(Request(), URLPath(StdToUTF8Ref(path)), latin1, false);
        return Run().back();
    };
    EXPECT_EQ(StatusLine(SendPath("/caf%E9.txt")), "HTTP/1.1 404 Not Found"); // UTF-8 only
    const std::string utf8 = send("/caf%C3%A9.txt");
    EXPECT_EQ(StatusLine(utf8), "HTTP/1.1 200 OK");
    EXPECT_EQ(utf8.substr(Head(utf8).size()), "utf-8");
    // Not UTF-8: decoded as Latin-1 instead, which reaches the same name, as a file or a folder.
    const std::string inside = send("/caf%E9/Content1.txt");
    EXPECT_EQ(StatusLine(inside), "HTTP/1.1 200 OK");
    EXPECT_EQ(inside.substr(Head(inside).size()), "inside");
    const std::string latin = send("/caf%E9.txt");
    EXPECT_EQ(StatusLine(latin), "HTTP/1.1 200 OK");
    EXPECT_EQ(latin.substr(Head(latin).size()), "utf-8");
    // A name found as UTF-8 is served as before, one found in neither encoding gives 404, and ".."
    // stays a bad request: the fallback does not loosen the path rules.
    EXPECT_EQ(StatusLine(send("/folder/Content1.txt")), "HTTP/1.1 200 OK");
    EXPECT_EQ(StatusLine(send("/nothing%E9.txt")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(StatusLine(send("/..")), "HTTP/1.1 400 Bad Request");
}

TEST_P(WritingHTTPConnectionPoolTest, FilesThatCannotBeOpened) {
    // Refused: checked as another user when the test runs as root.
    const std::string secret = root.WriteFile("Secret.txt", "s");
    ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
    // The other user must be able to pass through the folder, so that it is the file's own mode
    // that refuses the access.
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
    // Root ignores mode bits, so file access is switched to user 65534 for this thread. The
    // identity is restored right after SendFile and before Run, so the refusal has to occur inside
    // SendFile.
    const uid_t before = ::setfsuid(::geteuid() == 0 ? 65534 : ::geteuid());
    pool->SendFile(Request(), FileLocation(StdToUTF8Ref(secret)), false);
    ::setfsuid(before);
    EXPECT_EQ(StatusLine(Run().back()), "HTTP/1.1 403 Forbidden");

    // A file the agent never reads: any other error, 500 and the line.
    const std::string refused = "/proc/kmsg";
    struct stat status {};
    // Where the file is absent or not a regular one, the case cannot be tried and the rest of the
    // test is skipped.
    if (::stat(refused.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        GTEST_SKIP() << "no " << refused;
    pool->SendFile(Request(), FileLocation(StdToUTF8Ref(refused)), false);
    EXPECT_EQ(StatusLine(Run().back()), "HTTP/1.1 500 Internal Server Error");
    std::vector<std::string> errors;
    // Finished connections log a closing line of their own. With those left out, exactly one line
    // must remain, so the refused file above logged no error.
    for (const std::string& line : logger.Debugs())
        if (line.rfind("Closing HTTP connection on ", 0) != 0) errors.push_back(line);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().rfind("Error opening " + refused + ": ", 0), 0u) << errors.front();
    // Something has to follow the prefix: the reason for the failure.
    EXPECT_GT(errors.front().size(), ("Error opening " + refused + ": ").size());
}

// Another process's work on the peer cache can replace a name between the look-up and the open:
// here a link that a second thread turns between a file and a folder. Every answer is the file
// whole or a 404; a folder opened in the file's place is never sent as one.
TEST_P(WritingHTTPConnectionPoolTest, ANameReplacedByAFolderWhileItIsOpenedIsNotSent) {
    const std::string file = root.WriteFile("Target.bin", std::string(3000, 't'));
    const std::string folder = root.Child("TargetFolder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string name = root.Child("Swapped.bin");
    const std::string staged = root.Child("Swapped.tmp");
    ASSERT_EQ(::symlink(file.c_str(), name.c_str()), 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // The new link is made under another name and renamed over the old one. As rename replaces
        // atomically, the requested name exists at every moment, and a 404 can come just from the
        // folder.
        for (bool toFolder = true; !stop; toFolder = !toFolder) {
            ::unlink(staged.c_str());
            if (::symlink(toFolder ? folder.c_str() : file.c_str(), staged.c_str()) == 0)
                ::rename(staged.c_str(), name.c_str());
        }
    });
    int whole = 0, missing = 0;
    for (int i = 0; i < 1500; ++i) {
        std::string answer;
        // An exception must not leave the test body here: destroying a thread that is still
        // joinable ends the whole process.
        try {
            answer = SendPath("/Swapped.bin");
        } catch (...) {
            ADD_FAILURE() << "sending threw at request " << i;
            break;
        }
        const std::string status = StatusLine(answer);
        if (status == "HTTP/1.1 404 Not Found") {
            ++missing;
            continue;
        }
        ASSERT_EQ(status, "HTTP/1.1 200 OK") << "request " << i;
        ASSERT_EQ(answer.substr(Head(answer).size()), std::string(3000, 't')) << "request " << i;
        ++whole;
    }
    // The flag has to be set before the join, or the thread would go on swapping and the join
    // would not return.
    stop = true;
    swapper.join();
    // Both counts above zero show that the requests met the link in both states; otherwise the
    // loop would have proved nothing.
    EXPECT_GT(whole, 0);
    EXPECT_GT(missing, 0);
}

TEST_P(WritingHTTPConnectionPoolTest, TheLimitOfTransfersAtOnce) {
    configuration.maxActiveFileDownloads = 2;
    const FileLocation file(StdToUTF8Ref(root.Child("Content1.txt")));
    pool->SendFile(Request(), file, false);
    pool->SendFile(Request(), file, false);
    pool->SendFile(Request(), file, false);
    // The places are taken in SendFile, before a single byte is pumped, so the third request is
    // refused although the first two have not started sending.
    EXPECT_EQ(pool->ActiveFileReaders(), 2u);
    std::vector<std::string> answers = Run();
    EXPECT_EQ(StatusLine(answers[0]), "HTTP/1.1 200 OK");
    EXPECT_EQ(StatusLine(answers[1]), "HTTP/1.1 200 OK");
    EXPECT_EQ(StatusLine(answers[2]), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(pool->ActiveFileReaders(), 0u) << "the places came back";
    pool->SendFile(Request(), file, false);
    EXPECT_EQ(StatusLine(Run().back()), "HTTP/1.1 200 OK");

    // Abandoned transfers give their place back too.
    pool->SendFile(Request(), file, false);
    // Nothing has been pumped yet, so the place is still held when CloseAll drops the transfer.
    EXPECT_EQ(pool->ActiveFileReaders(), 1u);
    pool->CloseAll();
    EXPECT_EQ(pool->ActiveFileReaders(), 0u);

    // Zero switches the limit off, and transfers are then not counted at all.
    configuration.maxActiveFileDownloads = 0;
    for (int i = 0; i < 5; ++i)
        pool->SendFile(Request(), file, false);
    EXPECT_EQ(pool->ActiveFileReaders(), 0u) << "no limit, no count";
    pool->CloseAll();
}

TEST_P(WritingHTTPConnectionPoolTest, TheHeadOfAFileResponse) {
    const std::string path = root.Child("Content1.txt");
    // Access and modification time are set a day after the pool's wall clock. The expected
    // Last-Modified is the clock's own time, 22:13:20, since a date in the future is cut back to
    // now.
    const timeval future[2] = {{cNow / 1000000 + 86400, 0}, {cNow / 1000000 + 86400, 0}};
    ASSERT_EQ(::utimes(path.c_str(), future), 0);
    // An attachment is typed application/octet-stream whatever its extension. Otherwise the type
    // follows the extension, and is sent just with the extended headers on.
    const struct {
        bool extended;
        bool attachment;
        const char* file;
        const char* headers;
    } cases[] = {
        {true, true, "report.html",
         "Content-Disposition: attachment\r\nContent-Transfer-Encoding: Binary\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Strict-Transport-Security: max-age=31536000; includeSubDomains\r\n"
         "X-Content-Type-Options: nosniff\r\nX-XSS-Protection: 1; mode=block\r\n"},
        {true, false, "report.html",
         "Content-Type: text/html\r\n"
         "Strict-Transport-Security: max-age=31536000; includeSubDomains\r\n"
         "X-Content-Type-Options: nosniff\r\nX-XSS-Protection: 1; mode=block\r\n"},
        {true, false, "Content1.txt",
         "Content-Type: text/plain\r\n"
         "Strict-Transport-Security: max-age=31536000; includeSubDomains\r\n"
         "X-Content-Type-Options: nosniff\r\nX-XSS-Protection: 1; mode=block\r\n"},
        {false, true, "report.html",
         "Content-Disposition: attachment\r\nContent-Transfer-Encoding: Binary\r\n"
         "Content-Type: application/octet-stream\r\n"
         "Strict-Transport-Security: max-age=31536000; includeSubDomains\r\n"},
        {false, false, "report.html",
         "Strict-Transport-Security: max-age=31536000; includeSubDomains\r\n"},
    };
    for (const auto& c : cases) {
        configuration.extendedSecurityHeaders = c.extended;
        pool->SendFile(Request(), FileLocation(StdToUTF8Ref(root.Child(c.file))), c.attachment);
        const std::string answer = Run().back();
        // The bodies are "<p/>" and the ten digits.
        const std::string size = c.file == std::string("report.html") ? "4" : "10";
        const std::string modified = c.file == std::string("report.html")
                                         ? "" // the time the fixture was written
                                         : "Tue, 14 Nov 2023 22:13:20 +0000";
        std::string head = HeadWithoutDate(answer);
        if (modified.empty()) {
            const std::size_t at = head.find("Last-Modified: ");
            ASSERT_NE(at, std::string::npos);
            // "Last-Modified: " has 15 characters, so this replaces the value up to its line end
            // by a star and keeps the line in the comparison.
            head.replace(at + 15, head.find("\r\n", at) - at - 15, "*");
        }
        EXPECT_EQ(head, "HTTP/1.1 200 OK\r\nContent-Length: " + size + "\r\nLast-Modified: " +
                            (modified.empty() ? "*" : modified) + "\r\n" + c.headers + "\r\n")
            << c.extended << c.attachment << c.file;
        // The removed Date line is checked here: 17 bytes of status line and 6 of "Date: " make
        // 23, so it must come directly after the status line.
        EXPECT_EQ(answer.substr(0, 23), "HTTP/1.1 200 OK\r\nDate: ");
    }
}

TEST_P(WritingHTTPConnectionPoolTest, TheServerHeaderLines) {
    const auto lines = [&](const HTTPThrottleSettings& settings) {
        std::array<std::uint8_t, 256> bytes;
        // The buffer is a view of the local array; its cursor afterwards marks how much was
        // written.
        Buffer out(Data(bytes.data(), bytes.data() + bytes.size()));
        WriteServerHeaders(out, configuration, settings);
        std::string text(reinterpret_cast<const char*>(bytes.data()),
                         std::size_t(out.Cursor() - bytes.data()));
        EXPECT_EQ(text.rfind("Date: ", 0), 0u);
        // Drops the Date line, which changes with time, so the remaining lines can be compared
        // exactly.
        return text.substr(text.find("\r\n") + 2);
    };
    const HTTPThrottleSettings dynamic(0, U8(""), {true, 0, 0, 0});
    EXPECT_EQ(lines({}), "");
    EXPECT_EQ(lines(dynamic), "") << "the server does not allow it";
    // The back-channel line needs both sides: the server's permission, set here, and settings that
    // ask for it. Empty settings still give nothing.
    configuration.dynamicThrottleEnabled = true;
    EXPECT_EQ(lines({}), "");
    EXPECT_EQ(lines(dynamic), "x-zel-sendbackchannel: 1\r\n");
    configuration.useKeepAlive = false;
    EXPECT_EQ(lines(dynamic), "Connection: close\r\nx-zel-sendbackchannel: 1\r\n");

    // Error pages carry them too.
    configuration.dynamicThrottleEnabled = false;
    pool->SendResponse(Request(), ErrorHTTPResponse(HTTP::NotFound));
    const std::string answer = Run().back();
    // The line ends on both sides make sure that the whole line is matched and not a part of
    // another. Keep-alive is still off from above.
    EXPECT_NE(Head(answer).find("\r\nConnection: close\r\n"), std::string::npos);
    EXPECT_NE(Head(answer).find("\r\nStrict-Transport-Security: "), std::string::npos);
}

TEST_P(WritingHTTPConnectionPoolTest, TheByteRange) {
    // An open end is stored as the largest 64-bit number. A value without a dash or with another
    // unit, even "Bytes", is ignored and means the whole file, while blanks around the numbers are
    // accepted.
    const struct {
        const char* value;
        std::uint64_t first, last;
    } ranges[] = {
        {"bytes=0-499", 0, 499}, {"bytes=500-", 500, ~0ull}, {"bytes=0-", 0, ~0ull},
        {"bytes=7-7", 7, 7},     {"bytes= 3 - 4 ", 3, 4},    {"bytes=5", 0, ~0ull},
        {"Bytes=0-5", 0, ~0ull}, {"items=0-5", 0, ~0ull},
    };
    for (const auto& r : ranges)
        EXPECT_EQ(RangeHeader(One("Range", r.value)), (ByteRange{r.first, r.last})) << r.value;
    EXPECT_EQ(RangeHeader(HTTPHeaders()), cWholeFile);
    // The header name is found in lower case too. "9-3" is reversed, "-500" has no first number,
    // "5,10-20" is not a number, and 18446744073709551616 is 2^64, one more than 64 bits hold.
    EXPECT_THROW(RangeHeader(One("range", "bytes=9-3")), InvalidRange);
    EXPECT_THROW(RangeHeader(One("Range", "bytes=-500")), NotANumeral);
    EXPECT_THROW(RangeHeader(One("Range", "bytes=0-5,10-20")), NotANumeral);
    EXPECT_THROW(RangeHeader(One("Range", "bytes=18446744073709551616-")), NumeralTooLarge);

    // Both ends are inclusive, so 7-7 is one byte: the digit 7 at offset 7.
    const std::string answer = SendPath("/Content1.txt", One("Range", "bytes=7-7"));
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 206 Partial Content");
    EXPECT_EQ(answer.substr(Head(answer).size()), "7");
    EXPECT_THROW(pool->SendFile(Request(One("Range", "bytes=9-3")), URLPath(U8("/Content1.txt")),
                                GetUTF8Encoding(), false),
                 InvalidRange);
    // The exception reaches the caller of SendFile, and the request must not stay behind in the
    // pool.
    EXPECT_EQ(pool->Size(), 0u);
}

TEST_P(WritingHTTPConnectionPoolTest, TheSharesOfAPass) {
    // With no connections the whole rate is returned, 10 * 1024 = 10240, without dividing by zero.
    // A rate of 0 stays 0.
    EXPECT_EQ(pool->ThrottleBPSPerConnection(10), 10240u);
    EXPECT_EQ(pool->ThrottleBPSPerConnection(0), 0u);
    configuration.throttleKBPS = 100;
    const char* addresses[] = {"192.0.2.7", "127.0.0.1", "::1", "127.0.0.2"};
    for (const char* address : addresses)
        pool->SendResponse(Request({}, address, false), PlainTextHTTPResponse(U8("x")));
    // 100 * 1024 / 4 = 25600: the local connections count in the divisor although they are not
    // held to the share themselves.
    EXPECT_EQ(pool->ThrottleBPSPerConnection(100), 25600u);
    SocketSet sockets;
    // This call hands the shares to the connections, so it must precede the reading of their
    // maxima.
    pool->AddSocketsForSelect(sockets);
    std::vector<double> maxima;
    for (const auto& connection : pool->Connections())
        maxima.push_back(connection->Throttle().Policy().MaximumBandwidth().BytesPerMicrosecond() *
                         1e6);
    EXPECT_DOUBLE_EQ(maxima[0], 25600);
    EXPECT_DOUBLE_EQ(maxima[1], 18446744073709551615.0) << "local: no static share";
    EXPECT_DOUBLE_EQ(maxima[2], 18446744073709551615.0);
    EXPECT_DOUBLE_EQ(maxima[3], 25600) << "only the loopback address itself";
    pool->CloseAll();

    for (int i = 0; i < 2000; ++i)
        pool->SendResponse(Request({}, "192.0.2.7", false), PlainTextHTTPResponse(U8("x")));
    // 1024 / 2000 would round down to 0, the value returned for a rate of 0, so the smallest share
    // is one byte per second.
    EXPECT_EQ(pool->ThrottleBPSPerConnection(1), 1u);
    pool->CloseAll();

    configuration.dynamicThrottleFraction = 0.5;
    for (const char* group : {"lab", "lab", "", "lab"})
        pool->SendResponse(Request(One("x-zel-download-throttlegroup", group), "192.0.2.7", false),
                           PlainTextHTTPResponse(U8("x")));
    EXPECT_EQ(pool->GetThrottleGroupCountMap(), (std::map<std::string, std::uint64_t>{{"lab", 3}}));
    // The fraction 0.5 is divided among all four connections, giving 0.125. The one with an empty
    // group name counts here, though it has no entry in the map.
    EXPECT_DOUBLE_EQ(pool->ThrottlePercentagePerConnection(), 0.125);
    pool->CloseAll();
}

TEST_P(WritingHTTPConnectionPoolTest, AFailingConnectionIsLoggedAndDropped) {
    const std::string large(1 << 20, 'x');
    pool->SendResponse(Request(), PlainTextHTTPResponse(StdToUTF8Ref(large)));
    ::close(peers.back());
    // Puts a valid descriptor in place of the closed one: recv on it fails at once because it is
    // no socket, and TearDown does not close a number that may since belong to something else.
    peers.back() = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    Run();
    const std::vector<std::string> lines = logger.Debugs();
    ASSERT_EQ(lines.size(), 1u) << "no closing line: the connection was dropped";
    EXPECT_EQ(lines[0].rfind("PumpSockets write error with client 192.0.2.7: ", 0), 0u) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Locales, WritingHTTPConnectionPoolTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
