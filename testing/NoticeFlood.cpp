// Notification datagrams at a steady rate, each with a new sequence number.
#include "testing/NoticeFlood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace Testing {

namespace {

void PutFourBytes(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::vector<std::uint8_t> Head(const char* token, std::uint32_t sequence, std::uint32_t type) {
    std::vector<std::uint8_t> out(token, token + 5);
    PutFourBytes(out, sequence);
    PutFourBytes(out, type);
    return out;
}

void PutBytes(std::vector<std::uint8_t>& out, const std::string& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The pause between two batches; each batch sends what the rate gives for it.
constexpr std::chrono::milliseconds cBatchPause{10};

} // namespace

std::vector<std::uint8_t> OneArgumentNotice(std::uint32_t sequence, std::uint32_t type,
                                            std::uint32_t argument) {
    std::vector<std::uint8_t> out = Head("ZEL10", sequence, type);
    PutFourBytes(out, argument);
    PutBytes(out, "DONE");
    return out;
}

std::vector<std::uint8_t> TwoArgumentNotice(std::uint32_t sequence, std::uint32_t type,
                                            std::uint32_t first, std::uint32_t second) {
    std::vector<std::uint8_t> out = Head("ZEL11", sequence, type);
    PutFourBytes(out, first);
    PutFourBytes(out, second);
    PutBytes(out, "DONE");
    return out;
}

std::vector<std::uint8_t> TextNotice(std::uint32_t sequence, std::uint32_t type,
                                     const std::string& text, const std::string& data) {
    std::vector<std::uint8_t> out = Head("ZEL13", sequence, type);
    PutFourBytes(out, static_cast<std::uint32_t>(text.size()));
    PutFourBytes(out, static_cast<std::uint32_t>(data.size()));
    PutBytes(out, text);
    PutBytes(out, data);
    PutBytes(out, "DONE");
    return out;
}

NoticeFlood::NoticeFlood(NoticeFloodOptions options) : options_(std::move(options)) {
    thread_ = std::thread([this] { Run(); });
}

NoticeFlood::~NoticeFlood() {
    Stop();
}

void NoticeFlood::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

bool NoticeFlood::Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ended_) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string NoticeFlood::Failure() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return failure_;
}

void NoticeFlood::Fail(const std::string& what) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (failure_.empty()) failure_ = what + ": " + std::strerror(errno);
}

void NoticeFlood::Run() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail("socket");
        ended_ = true;
        return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(options_.port);
    if (::inet_pton(AF_INET, options_.destination.c_str(), &to.sin_addr) != 1) {
        Fail("address " + options_.destination);
        ::close(fd);
        ended_ = true;
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + options_.limit;
    std::uint32_t n = 0;
    while (!stop_ && (options_.count == 0 || n < options_.count)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        // As many as the rate gives up to now, so that a late batch catches up.
        const double elapsed = std::chrono::duration<double>(now - start).count();
        std::size_t due = static_cast<std::size_t>(elapsed * options_.perSecond) + 1;
        if (options_.count != 0) due = std::min(due, options_.count);
        for (; n < due && !stop_; ++n) {
            const std::vector<std::uint8_t> datagram =
                options_.datagram(n, options_.firstSequence + n);
            const ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), 0,
                                          reinterpret_cast<const sockaddr*>(&to), sizeof to);
            // A full buffer on the way loses the datagram, as the network would.
            if (sent < 0 && errno != ENOBUFS && errno != EAGAIN) {
                Fail("sendto");
                stop_ = true;
                break;
            }
            ++sent_;
        }
        std::this_thread::sleep_for(cBatchPause);
    }
    ::close(fd);
    ended_ = true;
}

NoticeFloodRun RunNoticeFlood(NoticeFloodOptions options) {
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::milliseconds wait = options.limit + std::chrono::seconds(30);
    NoticeFloodRun run;
    {
        NoticeFlood flood(std::move(options));
        run.ended = flood.Wait(wait);
        flood.Stop();
        run.sent = flood.Sent();
        run.failure = flood.Failure();
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

} // namespace Testing
