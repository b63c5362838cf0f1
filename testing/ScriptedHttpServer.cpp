// The scripted loopback HTTP server: one accepting thread, one thread per connection. A
// connection reads a head (at most 1 MiB) and a body of its Content-Length, logs the request,
// and sends the answer the script gives for it.
#include "testing/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace Testing {
namespace {

constexpr std::size_t headLimit = 1 << 20;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool SendAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Ends the connection with a reset rather than an orderly close.
void ResetConnection(int descriptor) {
    linger immediate{1, 0};
    setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    shutdown(descriptor, SHUT_RD);
}

int ConnectLoopback(std::uint16_t port) {
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    if (descriptor < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Copies bytes both ways until either side ends.
void Pipe(int client, int target) {
    pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
    char buffer[65536];
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t count = recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (count <= 0) return;
            if (!SendAll(fds[1 - i].fd, std::string_view(buffer, static_cast<std::size_t>(count))))
                return;
        }
    }
}

std::string ChunkOf(std::string_view bytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + std::string(bytes) + "\r\n";
}

} // namespace

ScriptedAnswer ScriptedAnswer::Status(int code, std::string reason, std::string body) {
    ScriptedAnswer answer;
    answer.status = std::to_string(code) + " " + std::move(reason);
    answer.body = std::move(body);
    return answer;
}

ScriptedAnswer ScriptedAnswer::Redirect(int code, std::string location) {
    ScriptedAnswer answer = Status(code, "Moved");
    answer.headers.push_back("Location: " + std::move(location));
    return answer;
}

ScriptedAnswer ScriptedAnswer::Tunnel(std::uint16_t port) {
    ScriptedAnswer answer = Status(200, "Connection established");
    answer.contentLength = false;
    answer.tunnelPort = port;
    return answer;
}

std::optional<std::string> ScriptedRequest::Header(std::string_view name) const {
    const std::string wanted = Lower(name) + ":";
    std::size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        start += 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end - start);
        if (Lower(line.substr(0, wanted.size())) == wanted) {
            std::string value = line.substr(wanted.size());
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t") + 1);
            return value;
        }
        start = end;
    }
    return std::nullopt;
}

ScriptedHttpServer::ScriptedHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) throw std::runtime_error("socket failed");
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener_);
        throw std::runtime_error(std::string("cannot listen: ") + std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    {
        std::lock_guard guard(lock_);
        stop_ = true;
        for (const int descriptor : open_)
            shutdown(descriptor, SHUT_RDWR);
    }
    stopping_.notify_all();
    shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    close(listener_);
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(lock_);
        threads.swap(threads_);
    }
    for (auto& thread : threads)
        thread.join();
}

std::string ScriptedHttpServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void ScriptedHttpServer::Script(ScriptedAnswer answer) {
    std::lock_guard guard(lock_);
    script_.push_back(std::move(answer));
}

void ScriptedHttpServer::SetResponder(std::function<ScriptedAnswer(const ScriptedRequest&)> make) {
    std::lock_guard guard(lock_);
    responder_ = std::move(make);
}

std::vector<ScriptedRequest> ScriptedHttpServer::Requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

int ScriptedHttpServer::Connections() const {
    std::lock_guard guard(lock_);
    return connections_;
}

std::uint64_t ScriptedHttpServer::EndlessHeadBytes() const {
    std::lock_guard guard(lock_);
    return endlessHeadBytes_;
}

bool ScriptedHttpServer::WaitUnlessStopping(std::chrono::milliseconds delay) {
    std::unique_lock guard(lock_);
    return !stopping_.wait_for(guard, delay, [this] { return stop_; });
}

void ScriptedHttpServer::AcceptLoop() {
    for (;;) {
        const int descriptor = accept(listener_, nullptr, nullptr);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        std::lock_guard guard(lock_);
        if (stop_) {
            close(descriptor);
            return;
        }
        ++connections_;
        if (!responder_ && !script_.empty() &&
            script_.front().reset == ScriptedAnswer::Reset::AtAccept) {
            script_.pop_front();
            ResetConnection(descriptor);
            close(descriptor);
            continue;
        }
        open_.push_back(descriptor);
        threads_.emplace_back([this, descriptor] { Serve(descriptor); });
    }
}

ScriptedAnswer ScriptedHttpServer::NextAnswer(const ScriptedRequest& request) {
    std::function<ScriptedAnswer(const ScriptedRequest&)> responder;
    {
        std::lock_guard guard(lock_);
        requests_.push_back(request);
        if (!responder_) {
            if (script_.empty()) return ScriptedAnswer::Status(404, "Not Found", "no answer");
            ScriptedAnswer answer = std::move(script_.front());
            script_.pop_front();
            return answer;
        }
        responder = responder_;
    }
    return responder(request);
}

void ScriptedHttpServer::Serve(int descriptor) {
    std::string pending;
    char buffer[65536];
    bool open = true;
    while (open) {
        std::size_t headEnd;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            if (pending.size() > headLimit) {
                open = false;
                break;
            }
            const ssize_t count = recv(descriptor, buffer, sizeof buffer, 0);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                open = false;
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(count));
            // Not HTTP (a TLS handshake, say): the server speaks plain HTTP only.
            if (!std::isalpha(static_cast<unsigned char>(pending[0]))) {
                open = false;
                break;
            }
        }
        if (!open) break;
        ScriptedRequest request;
        request.head = pending.substr(0, headEnd + 4);
        pending.erase(0, headEnd + 4);
        const std::size_t space = request.head.find(' ');
        request.method = request.head.substr(0, space);
        const std::size_t targetEnd = request.head.find(' ', space + 1);
        request.target = request.head.substr(space + 1, targetEnd - space - 1);
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength);
        request.localPort = ntohs(local.sin_port);
        std::size_t length = 0;
        if (const auto value = request.Header("Content-Length"))
            length = static_cast<std::size_t>(std::strtoull(value->c_str(), nullptr, 10));
        while (pending.size() < length) {
            const ssize_t count = recv(descriptor, buffer, sizeof buffer, 0);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(count));
        }
        request.body = pending.substr(0, std::min(length, pending.size()));
        pending.erase(0, request.body.size());
        const ScriptedAnswer answer = NextAnswer(request);
        open = SendAnswer(descriptor, answer, pending) && answer.keepOpen;
    }
    std::lock_guard guard(lock_);
    open_.erase(std::find(open_.begin(), open_.end(), descriptor));
    close(descriptor);
}

void ScriptedHttpServer::SendEndlessHead(int descriptor, const std::string& status) {
    // A small send buffer keeps what the kernel takes after the client has gone small too.
    const int buffer = 16 * 1024;
    setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    const std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
    std::string piece = "HTTP/1.0 " + status + "\r\n";
    std::uint64_t sent = 0;
    while (sent < endlessHeadLimit && SendAll(descriptor, piece)) {
        sent += piece.size();
        std::lock_guard guard(lock_);
        endlessHeadBytes_ += piece.size();
        if (stop_) break;
        piece = line;
    }
}

bool ScriptedHttpServer::SendAnswer(int descriptor, const ScriptedAnswer& answer,
                                    const std::string& pending) {
    using Reset = ScriptedAnswer::Reset;
    if (answer.reset == Reset::AtAccept) {
        ResetConnection(descriptor);
        return false;
    }
    if (answer.delayHead.count() > 0 && !WaitUnlessStopping(answer.delayHead)) return false;
    if (answer.endlessHead) {
        SendEndlessHead(descriptor, answer.status);
        return false;
    }
    std::string head = answer.rawHead;
    std::uint64_t bodySize = answer.body.size();
    if (!answer.bodyFile.empty()) {
        std::ifstream file(answer.bodyFile, std::ios::binary | std::ios::ate);
        bodySize = static_cast<std::uint64_t>(file.tellg());
    }
    if (head.empty()) {
        head = "HTTP/1.0 " + answer.status + "\r\n";
        for (const auto& line : answer.headers)
            head += line + "\r\n";
        const bool chunked = answer.chunked || answer.endlessChunks;
        if (chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (answer.contentLength)
            head += "Content-Length: " + std::to_string(bodySize) + "\r\n";
        head += "\r\n";
    }
    if (answer.trickle.count() > 0) {
        const std::string whole = head + answer.body;
        std::size_t at = answer.trickleHead ? 0 : head.size();
        if (!SendAll(descriptor, std::string_view(whole).substr(0, at))) return false;
        for (; at < whole.size(); ++at)
            if (!WaitUnlessStopping(answer.trickle) ||
                !SendAll(descriptor, std::string_view(whole).substr(at, 1)))
                return false;
        return true;
    }
    if (!SendAll(descriptor, head)) return false;
    if (answer.reset == Reset::AfterHead) {
        ResetConnection(descriptor);
        return false;
    }
    if (answer.tunnelPort != 0) {
        const int target = ConnectLoopback(answer.tunnelPort);
        if (target < 0 || !SendAll(target, pending)) {
            if (target >= 0) close(target);
            return false;
        }
        {
            std::lock_guard guard(lock_);
            open_.push_back(target);
        }
        Pipe(descriptor, target);
        std::lock_guard guard(lock_);
        open_.erase(std::find(open_.begin(), open_.end(), target));
        close(target);
        return false;
    }
    if (answer.endlessChunks) {
        const std::string chunk = ChunkOf(std::string(1000, 'x'));
        while (SendAll(descriptor, chunk)) {
            std::lock_guard guard(lock_);
            if (stop_) break;
        }
        return false;
    }
    if (answer.chunked) {
        for (std::size_t at = 0; at < answer.body.size(); at += 1000)
            if (!SendAll(descriptor, ChunkOf(std::string_view(answer.body).substr(at, 1000))))
                return false;
        return SendAll(descriptor, "0\r\n\r\n");
    }
    if (answer.reset == Reset::MidBody) {
        SendAll(descriptor, std::string_view(answer.body).substr(0, answer.body.size() / 2));
        ResetConnection(descriptor);
        return false;
    }
    if (!answer.bodyFile.empty()) {
        std::ifstream file(answer.bodyFile, std::ios::binary);
        std::vector<char> block(1 << 16);
        while (file) {
            file.read(block.data(), static_cast<std::streamsize>(block.size()));
            const auto count = static_cast<std::size_t>(file.gcount());
            if (count == 0) break;
            if (!SendAll(descriptor, std::string_view(block.data(), count))) return false;
        }
        return true;
    }
    const std::size_t sent =
        std::min(answer.truncateAt.value_or(answer.body.size()), answer.body.size());
    if (!SendAll(descriptor, std::string_view(answer.body).substr(0, sent))) return false;
    return !answer.truncateAt;
}

} // namespace Testing
