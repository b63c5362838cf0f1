// The transport benchmark's loopback server.
#include "TransportBenchServer.h"
#include "bench/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// One accepted connection, plain or TLS.
class Connection {
public:
    // Takes over the descriptor; a null context means a plain connection. The TLS handshake runs
    // here, on the connection's own thread, so a slow client does not hold up accepting others.
    // After a failed handshake ssl_ is null again, so the destructor only closes the descriptor
    // and does not free the session twice.
    Connection(int descriptor, SSL_CTX* context) : descriptor_(descriptor) {
        if (!context) return;
        ssl_ = SSL_new(context);
        SSL_set_fd(ssl_, descriptor);
        if (SSL_accept(ssl_) != 1) {
            SSL_free(ssl_);
            ssl_ = nullptr;
            failed_ = true;
        }
    }
    // The TLS closing message travels over the descriptor, so the shutdown must come before close.
    ~Connection() {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        close(descriptor_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool Failed() const { return failed_; }
    int Read(char* buffer, int size) {
        return ssl_ ? SSL_read(ssl_, buffer, size)
                    : static_cast<int>(recv(descriptor_, buffer, static_cast<size_t>(size), 0));
    }
    // One call may take only part of the data, so the loop goes on from where it stopped: if
    // 300,000 bytes of a 1 MiB block are accepted, 748,576 remain. False means that the peer is
    // gone or the connection failed.
    bool Write(const char* data, std::size_t size) {
        while (size > 0) {
            const int count = ssl_ ? SSL_write(ssl_, data, static_cast<int>(size))
                                   : static_cast<int>(send(descriptor_, data, size, MSG_NOSIGNAL));
            if (count <= 0) return false;
            data += count;
            size -= static_cast<std::size_t>(count);
        }
        return true;
    }

private:
    int descriptor_;
    SSL* ssl_ = nullptr;
    bool failed_ = false;
};

} // namespace

struct TransportBenchServer::State {
    // Filled before the acceptor thread starts and only read afterwards, so all connections send
    // from it without a lock.
    std::vector<char> block = std::vector<char>(blockSize);
    SSL_CTX* context = nullptr;
    int listener = -1;
    std::uint16_t port = 0;
    std::thread acceptor;
    std::mutex lock;
    std::vector<std::thread> threads;

    void Accept() {
        for (;;) {
            // Fails once the destructor shuts the listener down, which is how this loop ends.
            const int descriptor = accept(listener, nullptr, nullptr);
            if (descriptor < 0) return;
            std::lock_guard guard(lock);
            threads.emplace_back([this, descriptor] { Serve(descriptor); });
        }
    }

    void Serve(int descriptor) {
        Connection connection(descriptor, context);
        if (connection.Failed()) return;
        std::string head;
        std::vector<char> buffer(1 << 16);
        std::size_t end;
        // Reads up to the blank line that ends the headers. The last read may also bring the first
        // bytes of the body, which then stand in `head` after `end`.
        while ((end = head.find("\r\n\r\n")) == std::string::npos) {
            const int count = connection.Read(buffer.data(), static_cast<int>(buffer.size()));
            if (count <= 0) return;
            head.append(buffer.data(), static_cast<std::size_t>(count));
        }
        std::uint64_t bodyLeft = 0;
        for (const char* name : {"Content-Length:", "content-length:"}) {
            const std::size_t at = head.find(name);
            // 15 is the length of "Content-Length:", and strtoull skips the space after it. A
            // match beyond `end` would be body data and is ignored.
            if (at != std::string::npos && at < end)
                bodyLeft = std::strtoull(head.c_str() + at + 15, nullptr, 10);
        }
        // The body bytes that came with the headers: with the blank line at 200 and 1,204 bytes
        // read, 1,204 - 200 - 4 = 1,000 are already here.
        const std::uint64_t already = head.size() - end - 4;
        bodyLeft = bodyLeft > already ? bodyLeft - already : 0;
        while (bodyLeft > 0) {
            const int count = connection.Read(buffer.data(), static_cast<int>(buffer.size()));
            if (count <= 0) return;
            bodyLeft -= std::min<std::uint64_t>(bodyLeft, static_cast<std::uint64_t>(count));
        }
        // The answer waits until the body has been read; closing a socket with unread data can
        // reset the connection and lose the answer.
        if (head.rfind("POST", 0) == 0) {
            const std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
            connection.Write(answer.data(), answer.size());
            return;
        }
        // "Range: bytes=N-" with N inside the file: the rest, from N, as a relay answers it.
        std::uint64_t from = 0;
        for (const char* name : {"Range: bytes=", "range: bytes="}) {
            const std::size_t at = head.find(name);
            if (at != std::string::npos && at < end)
                from = std::strtoull(head.c_str() + at + 13, nullptr, 10);
        }
        // An offset at or past the end gets the whole file with 200, which also keeps fileSize -
        // from from wrapping around.
        if (from >= fileSize) from = 0;
        const std::string answer =
            from == 0
                ? "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(fileSize) + "\r\n\r\n"
                : "HTTP/1.0 206 Partial Content\r\nContent-Length: " +
                      std::to_string(fileSize - from) + "\r\nContent-Range: bytes " +
                      std::to_string(from) + "-" + std::to_string(fileSize - 1) + "/" +
                      std::to_string(fileSize) + "\r\n\r\n";
        if (!connection.Write(answer.data(), answer.size())) return;
        // The body is the block repeated from the file's start, so that an offset inside a
        // block starts mid-block.
        std::uint64_t sent = from;
        // For from = 1,500,000 the lead is 451,424; the first write sends the remaining 597,152
        // bytes of that block and brings `sent` to 2,097,152, exactly two blocks.
        const std::size_t lead = static_cast<std::size_t>(sent % blockSize);
        if (lead != 0) {
            if (!connection.Write(block.data() + lead, block.size() - lead)) return;
            sent += block.size() - lead;
        }
        // `sent` is now a multiple of blockSize, as fileSize is, so whole blocks end exactly at
        // the announced length.
        for (; sent < fileSize; sent += blockSize)
            if (!connection.Write(block.data(), block.size())) return;
    }
};

TransportBenchServer::TransportBenchServer(const std::string& certificate, const std::string& key,
                                           bool tls)
    : state_(std::make_unique<State>()) {
    for (std::size_t i = 0; i < state_->block.size(); ++i)
        state_->block[i] = static_cast<char>('a' + i % 26);
    if (tls) {
        state_->context = benchtools::ServerContext(certificate, key);
    }
    state_->listener = benchtools::ListenOnLoopback(16, state_->port);
    // Started last, because the new thread reads the listener, the context and the block without a
    // lock.
    state_->acceptor = std::thread([this] { state_->Accept(); });
}

TransportBenchServer::~TransportBenchServer() {
    // The order matters: the shutdown wakes the blocked accept, and joining the acceptor
    // guarantees that no thread is added while the list is walked. The context is freed only after
    // the last connection thread has ended, since their sessions were made from it.
    shutdown(state_->listener, SHUT_RDWR);
    state_->acceptor.join();
    close(state_->listener);
    for (auto& thread : state_->threads)
        thread.join();
    if (state_->context) SSL_CTX_free(state_->context);
}

std::string TransportBenchServer::Url(const std::string& path) const {
    return std::string(state_->context ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(state_->port) + path;
}
