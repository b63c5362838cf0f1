// ScriptedHttpServer: an HTTP server on 127.0.0.1 (ephemeral port) that a test drives answer by
// answer. Each request that arrives takes the next answer of the script (or the answer that the
// test's responder makes); the answer says what goes back: a status, head lines and a body, sent
// plainly, chunked, truncated, late, a byte at a time, reset at accept, after the head or mid-body,
// with a head that never ends, or as a CONNECT proxy's tunnel to another loopback port. Every
// request is logged whole. A connection whose first byte is not a letter (a TLS handshake) is
// closed at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Testing {

struct ScriptedAnswer {
    enum class Reset { None, AtAccept, AfterHead, MidBody };

    // What follows "HTTP/1.0 " on the status line.
    std::string status = "200 OK";
    // Head lines without their CR LF.
    std::vector<std::string> headers;
    std::string body;
    // Adds "Content-Length: <body size>" (not for chunked or raw heads).
    bool contentLength = true;
    // Sends the body as chunks of at most 1000 bytes, with "Transfer-Encoding: chunked".
    bool chunked = false;
    // A chunked body that never ends: chunks go out until the client goes away.
    bool endlessChunks = false;
    // A head that never ends: after the status line, head lines go out until the client goes
    // away or endlessHeadLimit bytes were sent, then the connection closes.
    bool endlessHead = false;
    // Sends only this many bytes of the body, then closes.
    std::optional<std::size_t> truncateAt;
    // When not empty, the head sent byte for byte instead of the built one (with its empty line).
    std::string rawHead;
    // A file whose bytes are the body (sent in 64 KiB blocks; for big bodies).
    std::string bodyFile;
    std::chrono::milliseconds delayHead{0};
    // When above 0: the body goes out one byte at a time, this far apart (the head too, with
    // trickleHead), until it is all sent or the client goes away.
    std::chrono::milliseconds trickle{0};
    bool trickleHead = false;
    Reset reset = Reset::None;
    // Reads the next request on the same connection instead of closing it.
    bool keepOpen = false;
    // After the head, the connection becomes a tunnel to 127.0.0.1:tunnelPort.
    std::uint16_t tunnelPort = 0;

    static ScriptedAnswer Status(int code, std::string reason, std::string body = {});
    static ScriptedAnswer Redirect(int code, std::string location);
    static ScriptedAnswer Tunnel(std::uint16_t port);
};

struct ScriptedRequest {
    std::string method, target, head, body;
    std::uint16_t localPort = 0;
    // The first value of the header `name` (letter case ignored), without surrounding blanks.
    std::optional<std::string> Header(std::string_view name) const;
};

class ScriptedHttpServer {
public:
    // Answers for requests that find the script empty: 404.
    ScriptedHttpServer();
    // Stops accepting, ends every connection and joins every thread.
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string Url(std::string_view path) const;

    // Appends answers to the script.
    void Script(ScriptedAnswer answer);
    // Makes every answer from the request (the script is then unused).
    void SetResponder(std::function<ScriptedAnswer(const ScriptedRequest&)> responder);
    // The requests so far.
    std::vector<ScriptedRequest> Requests() const;
    // Connections accepted so far.
    int Connections() const;
    // The bytes of endless heads sent so far (what the clients' sockets took).
    std::uint64_t EndlessHeadBytes() const;

    static constexpr std::uint64_t endlessHeadLimit = 64ull << 20;

private:
    void AcceptLoop();
    void Serve(int descriptor);
    // `pending` holds the bytes that arrived after the request (a tunnel forwards them).
    bool SendAnswer(int descriptor, const ScriptedAnswer& answer, const std::string& pending);
    void SendEndlessHead(int descriptor, const std::string& status);
    ScriptedAnswer NextAnswer(const ScriptedRequest& request);
    bool WaitUnlessStopping(std::chrono::milliseconds delay);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex lock_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::deque<ScriptedAnswer> script_;
    std::function<ScriptedAnswer(const ScriptedRequest&)> responder_;
    std::vector<ScriptedRequest> requests_;
    std::vector<int> open_;
    std::vector<std::thread> threads_;
    int connections_ = 0;
    std::uint64_t endlessHeadBytes_ = 0;
    std::thread acceptor_;
};

} // namespace Testing
