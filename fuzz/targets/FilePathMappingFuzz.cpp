// Fuzz target: arbitrary bytes as the path of a file request, mapped under a fixture document
// root by the pool. Whatever the path, the answer is one queued response, and a file is only
// ever sent from inside the root: the fixture's file outside it is never served.
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/protocol/WritingHTTPConnectionPool.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "fuzz/targets/FuzzSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

class SilentLogger : public HTTPServerLogger {
public:
    void Critical(const UStringRef<UTF8>&) override {}
    void Debug(const UStringRef<UTF8>&) override {}
    void AuditSSL(const UStringRef<UTF8>&) override {}
};

// top/outside.txt ("outside"), top/root/inside.txt ("inside"), top/root/sub/deeper.txt; the
// folder goes with the fixture.
struct Fixture {
    Fixture() {
        ::mkdir((top + "/root").c_str(), 0755);
        ::mkdir((top + "/root/sub").c_str(), 0755);
        std::ofstream(top + "/outside.txt") << "outside";
        std::ofstream(top + "/root/inside.txt") << "inside";
        std::ofstream(top + "/root/sub/deeper.txt") << "deeper";
        const std::string root = top + "/root";
        configuration.SetDefaults();
        configuration.documentRoot = FileLocation(EncodingCast<UStringRef<UTF8>>(root.c_str()));
    }
    Fuzz::ScratchFolder scratch{"file-path-mapping"};
    const std::string& top = scratch.path;
    HTTPServerConfiguration configuration;
};

// Everything the connection writes, read from the other end.
std::string Answer(WritingHTTPConnectionPool& pool, int peer) {
    std::string received;
    for (int pass = 0; pass < 100 && pool.Size() > 0; ++pass) {
        SocketSet sockets;
        pool.AddSocketsForSelect(sockets);
        if (!sockets.IsEmpty()) sockets.Select(TimeInterval::Millisecond());
        pool.PumpSockets(sockets, TimeMark::Now());
        char bytes[4096];
        for (ssize_t got; (got = ::recv(peer, bytes, sizeof bytes, MSG_DONTWAIT)) > 0;)
            received.append(bytes, std::size_t(got));
    }
    return received;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SilentLogger logger;
    static const ScopedHTTPServerLogger installed(logger);
    static Fixture fixture;
    WritingHTTPConnectionPool pool(fixture.configuration);

    int pair[2];
    Require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) == 0);
    auto request = std::make_shared<HTTPRequestParameters>();
    request->method = HTTPMethod::Get();
    request->clientAddress = IPAddressUnified(192, 0, 2, 7);
    request->socket = ConnectedSocket(AutoSOCKET(pair[1]), nullptr, request->clientAddress,
                                      fixture.configuration);
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(data);
    pool.SendFile(request, URLPath(UStringRef<UTF8>(begin, begin + size)), GetUTF8Encoding(),
                  false);
    Require(pool.Size() == 1);
    const std::string answer = Answer(pool, pair[0]);
    ::close(pair[0]);
    const std::size_t body = answer.find("\r\n\r\n");
    Require(body != std::string::npos);
    if (answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0) {
        const std::string content = answer.substr(body + 4);
        Require(content == "inside" || content == "deeper");
    }
    return 0;
}
