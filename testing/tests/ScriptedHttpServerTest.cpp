// The scripted server as a raw client sees it: answers in script order, the request log, the
// fault forms and the CONNECT tunnel.
#include "testing/ScriptedHttpServer.h"
#include "testing/LoopbackRelay.h"

#include <gtest/gtest.h>

namespace {

using Testing::LoopbackExchange;
using Testing::ScriptedAnswer;
using Testing::ScriptedHttpServer;

TEST(ScriptedHttpServerTest, AnswersInScriptOrderAndLogsRequests) {
    ScriptedHttpServer server;
    // Two answers are scripted for the three requests below; each request takes the next one in
    // turn.
    server.Script(ScriptedAnswer::Status(200, "OK", "hello"));
    server.Script(ScriptedAnswer::Redirect(302, "http://127.0.0.1:1/x"));
    const std::string first =
        LoopbackExchange(server.Port(), "POST /a HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc");
    // The whole answer is compared, so an extra header would fail here; Content-Length is 5 for
    // the five bytes of "hello".
    EXPECT_EQ(first, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    const std::string second = LoopbackExchange(server.Port(), "GET /b HTTP/1.0\r\n\r\n");
    EXPECT_NE(second.find("302 Moved\r\nLocation: http://127.0.0.1:1/x\r\n"), std::string::npos);
    // The script is used up by now: a request with no answer left gets a 404, yet it is logged
    // like the others, which makes the three entries below.
    const std::string third = LoopbackExchange(server.Port(), "GET /c HTTP/1.0\r\n\r\n");
    EXPECT_EQ(third.rfind("HTTP/1.0 404", 0), 0u);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/a");
    EXPECT_EQ(requests[0].body, "abc");
    // The client sent "Content-Length"; the lookup finds it whatever the case of the name.
    EXPECT_EQ(requests[0].Header("content-length"), "3");
    EXPECT_EQ(requests[1].target, "/b");
}

TEST(ScriptedHttpServerTest, FaultForms) {
    ScriptedHttpServer server;
    ScriptedAnswer chunked = ScriptedAnswer::Status(200, "OK", std::string(2500, 'a'));
    chunked.chunked = true;
    server.Script(chunked);
    ScriptedAnswer truncated = ScriptedAnswer::Status(200, "OK", "0123456789");
    truncated.truncateAt = 4;
    server.Script(truncated);
    ScriptedAnswer resetAtAccept;
    resetAtAccept.reset = ScriptedAnswer::Reset::AtAccept;
    server.Script(resetAtAccept);
    const std::string first = LoopbackExchange(server.Port(), "GET / HTTP/1.0\r\n\r\n");
    // The 2500 bytes leave in chunks of at most 1000, with sizes in hexadecimal: 3e8 (1000) twice,
    // then 1f4 (500), then the closing chunk of size 0.
    EXPECT_NE(first.find("Transfer-Encoding: chunked\r\n\r\n3e8\r\n"), std::string::npos);
    EXPECT_NE(first.find("\r\n1f4\r\n"), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - 5), "0\r\n\r\n");
    const std::string second = LoopbackExchange(server.Port(), "GET / HTTP/1.0\r\n\r\n");
    // The header still announces all 10 bytes while only the first 4 are sent, so a client can
    // tell that the body was cut.
    EXPECT_EQ(second, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n0123");
    EXPECT_EQ(LoopbackExchange(server.Port(), "GET / HTTP/1.0\r\n\r\n"), "");
    // The connection reset at accept was dropped before a request was read, so only the first two
    // exchanges are logged.
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(ScriptedHttpServerTest, ConnectOpensATunnelToAnotherServer) {
    ScriptedHttpServer target;
    target.Script(ScriptedAnswer::Status(200, "OK", "through"));
    ScriptedHttpServer proxy;
    proxy.Script(ScriptedAnswer::Tunnel(target.Port()));
    // The inner GET goes out together with the CONNECT, without waiting for the 200: bytes that
    // follow the blank line must reach the target too. The tunnel leads to the port given to
    // Tunnel(), not to the 443 the client names.
    const std::string answer = LoopbackExchange(
        proxy.Port(), "CONNECT 127.0.0.2:443 HTTP/1.0\r\n\r\nGET /t HTTP/1.0\r\n\r\n");
    EXPECT_EQ(answer, "HTTP/1.0 200 Connection established\r\n\r\n"
                      "HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\nthrough");
    ASSERT_EQ(target.Requests().size(), 1u);
    EXPECT_EQ(target.Requests()[0].target, "/t");
    EXPECT_EQ(proxy.Requests()[0].method, "CONNECT");
}

} // namespace
