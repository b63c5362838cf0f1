// The small-downloads benchmark's loopback server.
#include "SmallFileServer.h"
#include "bench/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// One accepted connection, plain or TLS; closed when destroyed.
class Connection {
public:
    Connection(int descriptor, SSL_CTX* context) : descriptor_(descriptor) {
        if (!context) return;
        ssl_ = SSL_new(context);
        SSL_set_fd(ssl_, descriptor);
        if (SSL_accept(ssl_) != 1) failed_ = true;
    }
    ~Connection() {
        if (ssl_) {
            if (!failed_) SSL_shutdown(ssl_);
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
    bool Write(const std::string& data) {
        for (std::size_t done = 0; done < data.size();) {
            const int count =
                ssl_ ? SSL_write(ssl_, data.data() + done, static_cast<int>(data.size() - done))
                     : static_cast<int>(
                           send(descriptor_, data.data() + done, data.size() - done, MSG_NOSIGNAL));
            if (count <= 0) return false;
            done += static_cast<std::size_t>(count);
        }
        return true;
    }

private:
    int descriptor_;
    SSL* ssl_ = nullptr;
    bool failed_ = false;
};

// Whether the client wants the connection closed after the answer to `head` (in lower case).
bool Closing(const std::string& head) {
    if (head.find("connection: close") != std::string::npos) return true;
    const bool keep = head.find("connection: keep-alive") != std::string::npos;
    return head.find("http/1.0") != std::string::npos && !keep;
}

} // namespace

struct SmallFileServer::State {
    std::string body;
    SSL_CTX* context = nullptr;
    int listener = -1;
    std::uint16_t port = 0;
    std::thread acceptor;
    std::atomic<std::uint64_t> connections{0};
    std::mutex lock;
    std::condition_variable ended;
    int serving = 0;

    void Accept() {
        for (;;) {
            const int descriptor = accept(listener, nullptr, nullptr);
            if (descriptor < 0) return;
            // As servers do for small answers: the answer after a TLS session ticket must not wait
            // for the client's delayed acknowledgement.
            const int on = 1;
            setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ++connections;
            {
                const std::lock_guard<std::mutex> hold(lock);
                ++serving;
            }
            std::thread([this, descriptor] {
                Serve(descriptor);
                const std::lock_guard<std::mutex> hold(lock);
                --serving;
                ended.notify_all();
            }).detach();
        }
    }

    void Serve(int descriptor) {
        Connection connection(descriptor, context);
        if (connection.Failed()) return;
        std::string pending;
        char buffer[16384];
        for (;;) {
            std::size_t end;
            while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                const int count = connection.Read(buffer, sizeof buffer);
                if (count <= 0) return;
                pending.append(buffer, static_cast<std::size_t>(count));
            }
            std::string head = pending.substr(0, end);
            pending.erase(0, end + 4);
            for (char& c : head)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool closing = Closing(head);
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
                (closing ? "Connection: close\r\n" : "") + "\r\n" + body;
            if (!connection.Write(answer) || closing) return;
        }
    }
};

SmallFileServer::SmallFileServer(const std::string& certificate, const std::string& key,
                                 std::size_t bodySize)
    : state_(std::make_unique<State>()) {
    state_->body.assign(bodySize, 'x');
    if (!certificate.empty()) {
        state_->context = benchtools::ServerContext(certificate, key);
    }
    state_->listener = benchtools::ListenOnLoopback(64, state_->port);
    state_->acceptor = std::thread([this] { state_->Accept(); });
}

SmallFileServer::~SmallFileServer() {
    shutdown(state_->listener, SHUT_RDWR);
    state_->acceptor.join();
    close(state_->listener);
    std::unique_lock<std::mutex> hold(state_->lock);
    state_->ended.wait(hold, [this] { return state_->serving == 0; });
    hold.unlock();
    if (state_->context) SSL_CTX_free(state_->context);
}

std::string SmallFileServer::Url(const std::string& path) const {
    return std::string(state_->context ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(state_->port) + path;
}

std::uint64_t SmallFileServer::Connections() const {
    return state_->connections.load();
}
