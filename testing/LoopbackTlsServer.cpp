// The loopback HTTPS server: one thread accepts and serves the connections in turn, each with
// the TLS library's server side over a blocking socket with a read time-out. Only the TLS
// library's own functions are called, so that the crypto library is reached through it alone.
#include "testing/LoopbackTlsServer.h"

#include "testing/TestCertificateAuthority.h"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace Testing {
namespace {

constexpr std::size_t requestLimit = 1 << 20;

bool WriteAll(SSL* ssl, std::string_view bytes) {
    while (!bytes.empty()) {
        const int count = SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Reads until the request's head has ended; false when the client went away first.
bool ReadRequestHead(SSL* ssl) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (request.size() > requestLimit) return false;
        const int count = SSL_read(ssl, buffer, sizeof buffer);
        if (count <= 0) return false;
        request.append(buffer, static_cast<std::size_t>(count));
    }
    return true;
}

// Ends the sending side with a FIN and reads what the client still sends for a moment, so that
// closing resets nothing away.
void FinishConnection(int descriptor) {
    shutdown(descriptor, SHUT_WR);
    timeval limit{0, 500000};
    setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buffer[4096];
    while (recv(descriptor, buffer, sizeof buffer, 0) > 0) {
    }
}

} // namespace

LoopbackTlsServer::LoopbackTlsServer(std::string answer, Ending ending, const std::string& role)
    : LoopbackTlsServer(std::move(answer), ending, LoopbackTlsServerOptions{role}) {}

LoopbackTlsServer::LoopbackTlsServer(std::string answer, Ending ending,
                                     const LoopbackTlsServerOptions& options)
    : answer_(std::move(answer)), ending_(ending), trickle_(options.trickle) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_) throw std::runtime_error("no TLS server context");
    const std::string chain = TestCAFile(options.role + "-chain", ".pem");
    const std::string key = TestCAFile(options.role, ".key");
    if (SSL_CTX_use_certificate_chain_file(context_, chain.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(context_);
        throw std::runtime_error("cannot load " + chain + " or " + key);
    }
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(options.port == 0 ? INADDR_LOOPBACK : INADDR_ANY);
    address.sin_port = htons(options.port);
    const int on = 1;
    if (listener_ >= 0) setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string reason = std::strerror(errno);
        if (listener_ >= 0) close(listener_);
        SSL_CTX_free(context_);
        throw std::runtime_error("cannot listen: " + reason);
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackTlsServer::~LoopbackTlsServer() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
        if (serving_ >= 0) shutdown(serving_, SHUT_RDWR);
    }
    shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    close(listener_);
    SSL_CTX_free(context_);
}

std::string LoopbackTlsServer::Url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int LoopbackTlsServer::Answered() const {
    std::lock_guard guard(lock_);
    return answered_;
}

int LoopbackTlsServer::Asked() const {
    std::lock_guard guard(lock_);
    return asked_;
}

bool LoopbackTlsServer::Answer(SSL* ssl) {
    if (trickle_.count() == 0) return WriteAll(ssl, answer_);
    for (std::size_t at = 0; at < answer_.size(); ++at) {
        {
            std::lock_guard guard(lock_);
            if (stop_) return false;
        }
        std::this_thread::sleep_for(trickle_);
        if (!WriteAll(ssl, std::string_view(answer_).substr(at, 1))) return false;
    }
    return true;
}

void LoopbackTlsServer::AcceptLoop() {
    // A client that goes away in the middle of an answer makes the write fail, not the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        const int descriptor = accept(listener_, nullptr, nullptr);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        {
            std::lock_guard guard(lock_);
            if (stop_) {
                close(descriptor);
                return;
            }
            serving_ = descriptor;
        }
        Serve(descriptor);
        std::lock_guard guard(lock_);
        serving_ = -1;
        close(descriptor);
    }
}

void LoopbackTlsServer::Serve(int descriptor) {
    timeval limit{10, 0};
    setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(context_);
    if (!ssl) return;
    const bool asked =
        SSL_set_fd(ssl, descriptor) == 1 && SSL_accept(ssl) == 1 && ReadRequestHead(ssl);
    if (asked) {
        std::lock_guard guard(lock_);
        ++asked_;
    }
    const bool answered = asked && Answer(ssl);
    if (answered) {
        {
            std::lock_guard guard(lock_);
            ++answered_;
        }
        // An orderly end says so inside the stream; a cut stream just stops.
        if (ending_ == Ending::CloseNotify) SSL_shutdown(ssl);
        FinishConnection(descriptor);
    }
    SSL_free(ssl);
}

} // namespace Testing
