// UnixPlatform::A2AIpcServer: the local endpoint of the A2A channel to a companion agent, and the
// events its owner waits on beside it. This system has no companion agent and no endpoint for
// one: every operation of the shipped endpoint reports ResultNotSupported (GetData ResultNoData),
// so no companion can connect and hand the agent quarantine commands. A working endpoint (a
// test's) derives from it and delivers whole messages.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace UnixPlatform {

// The endpoint's statuses; the numbers are part of the interface (they are reported to callers).
enum A2AResultStatus : int {
    ResultSuccess = 0,
    ResultIoCompleted = 1,
    ResultIoPending = 2,
    ResultConnected = 3,
    ResultPipeBroken = 7,
    ResultInvalidMessage = 8,
    ResultNoData = 11,
    ResultDataOverflow = 12,
    ResultNotAttempted = 14,
    ResultTimedOut = 19,
    ResultStopSignalled = 23,
    ResultInputQueued = 24,
    ResultNotSupported = 26,
};

// The stop event and the input event of the endpoint's owner, over one pipe so that a wait can
// watch them together with the endpoint's descriptor. Safe from any thread.
class A2AWaitEvents {
public:
    A2AWaitEvents();
    ~A2AWaitEvents();
    A2AWaitEvents(const A2AWaitEvents&) = delete;
    A2AWaitEvents& operator=(const A2AWaitEvents&) = delete;

    void SignalStop();
    void SignalInput();
    bool IsStopSignalled() const { return stop_.load(); }

    // Waits until the stop event, the input event (which the wait clears), `fd` becoming readable
    // (when not -1) or `timeoutMicroseconds` (negative: no limit). ResultStopSignalled,
    // ResultInputQueued, ResultIoCompleted or ResultTimedOut.
    A2AResultStatus Wait(int fd, std::int64_t timeoutMicroseconds);
    // Waits for the stop event alone, at most `timeoutMicroseconds`; true when it came. An input
    // event meanwhile stays for the next Wait.
    bool WaitForStop(std::int64_t timeoutMicroseconds);

private:
    void Wake();
    void Drain();

    int pipe_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> input_{false};
};

// The shipped endpoint is this class itself: the platform has no endpoint for a companion agent,
// so each operation answers that it is not supported (and GetData that there is no data), and
// the agent's A2A thread logs the failed open once and keeps trying to connect.
class A2AIpcServer {
public:
    virtual ~A2AIpcServer() = default;
    // optional: no endpoint on this platform: not supported.
    virtual A2AResultStatus Open() { return ResultNotSupported; }
    // optional: no endpoint on this platform: not supported.
    virtual A2AResultStatus Close() { return ResultNotSupported; }
    // Starts accepting one companion.
    // optional: no endpoint on this platform: not supported.
    virtual A2AResultStatus Connect() { return ResultNotSupported; }
    // Starts reading one message.
    // optional: no endpoint on this platform: not supported.
    virtual A2AResultStatus StartRead() { return ResultNotSupported; }
    // Hands over the message just read; ResultSuccess when there is one.
    // optional: no endpoint on this platform, so no message ever came: no data.
    virtual A2AResultStatus GetData(std::vector<std::uint8_t>& /*bytes*/) { return ResultNoData; }
    // Writes one whole message.
    // optional: no endpoint on this platform: not supported.
    virtual A2AResultStatus Write(const std::uint8_t* /*data*/, std::size_t /*size*/) {
        return ResultNotSupported;
    }
    // Blocks until an I/O completion, a stop or input event or the time-out (negative: none).
    // optional: no endpoint on this platform: not supported.
    virtual A2AResultStatus WaitForDataOrEvent(A2AWaitEvents& /*events*/,
                                               std::int64_t /*timeoutMicroseconds*/) {
        return ResultNotSupported;
    }
    // Drops the companion.
    // optional: no endpoint on this platform: not supported.
    virtual A2AResultStatus ResetConnection() { return ResultNotSupported; }
};

} // namespace UnixPlatform
