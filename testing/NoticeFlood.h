// NoticeFlood: notification datagrams sent to an agent's listen port at a steady rate from a
// thread of its own, as a sender that holds no key may send them: every datagram with a sequence
// number of its own, so that the listener's filter of repeats lets each one through, and
// arguments the caller makes from the datagram's number, so that no two are the same command.
// The datagram makers give the listener's three command forms.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Testing {

// A "ZEL10" datagram: one argument.
std::vector<std::uint8_t> OneArgumentNotice(std::uint32_t sequence, std::uint32_t type,
                                            std::uint32_t argument);
// A "ZEL11" datagram: two arguments.
std::vector<std::uint8_t> TwoArgumentNotice(std::uint32_t sequence, std::uint32_t type,
                                            std::uint32_t first, std::uint32_t second);
// A "ZEL13" datagram: a text and data.
std::vector<std::uint8_t> TextNotice(std::uint32_t sequence, std::uint32_t type,
                                     const std::string& text, const std::string& data);

struct NoticeFloodOptions {
    // Where to send, an IPv4 address.
    std::string destination = "127.0.0.1";
    std::uint16_t port = 0;
    std::uint32_t perSecond = 3000;
    // The flood ends after this many datagrams, or after `limit`, whichever comes first.
    std::size_t count = 0;
    std::chrono::milliseconds limit{std::chrono::seconds(60)};
    // The datagram of number `n` (0 based), given the sequence number it carries.
    std::function<std::vector<std::uint8_t>(std::uint32_t n, std::uint32_t sequence)> datagram;
    // The sequence number of the first datagram; each next one is one more.
    std::uint32_t firstSequence = 0x40000000;
};

class NoticeFlood {
public:
    // Starts the thread.
    explicit NoticeFlood(NoticeFloodOptions options);
    // Stops it.
    ~NoticeFlood();
    NoticeFlood(const NoticeFlood&) = delete;
    NoticeFlood& operator=(const NoticeFlood&) = delete;

    void Stop();
    // Waits for the flood to end by itself, at most `timeout`; false when it had not.
    bool Wait(std::chrono::milliseconds timeout);
    // Datagrams sent so far.
    std::size_t Sent() const { return sent_; }
    // The first failure of the flood itself (a socket it could not make, a send that failed);
    // empty when none.
    std::string Failure() const;

private:
    void Run();
    void Fail(const std::string& what);

    NoticeFloodOptions options_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<std::size_t> sent_{0};
    mutable std::mutex lock_;
    std::string failure_;
    std::thread thread_;
};

// What a flood run to its end did.
struct NoticeFloodRun {
    // Whether it ended by itself within its limit and 30 s more.
    bool ended = false;
    std::size_t sent = 0;
    // As `NoticeFlood::Failure`.
    std::string failure;
    // From its start to its end.
    double seconds = 0;
};

// Sends the flood `options` describe and returns once it has ended.
NoticeFloodRun RunNoticeFlood(NoticeFloodOptions options);

} // namespace Testing
