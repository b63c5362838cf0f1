// Manager: the parent end of the child-worker protocol. It owns at most one child process, starts
// it on the first request, configures it, sends requests and fetches responses in chunks, changes
// its idle time-out, replaces a child that left because it was idle without the caller noticing,
// gives the child up after any failure and ends it on request.
//
// A request is a sequence of sendRequestData calls (chunks of at most 65536 bytes, the last one
// marked), then fetchResponseData calls until one returns false, reading peekResponseData after
// every true result. Every failure is an ErrorWithDebugInfo and leaves the manager Disconnected.
#pragma once

#include "agent/eval/childworker/ChildWorkerErrors.h"
#include "agent/eval/childworker/PipeInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ChildWorker {

class Manager {
public:
    enum class RequestPhase {
        NoRequest = 0,
        SendingRequest = 1,
        RequestSent = 2,
        FetchingResponse = 3,
        LastChunkHeld = 4
    };
    enum class ChildState { NoChild = 0, Running = 1, Disconnected = 2 };
    enum class ThrowBehavior { DontThrow = 0, Throw = 1 };
    enum class IdleRestartBehavior { DontRestart = 0, Restart = 1 };

    // Disconnects the manager when destroyed while armed, so that any exception during a talk
    // with the child leaves the manager Disconnected.
    class ChildDisconnector {
    public:
        explicit ChildDisconnector(Manager& manager) : manager_(manager) {}
        ~ChildDisconnector() {
            if (armed_) manager_.disconnectFromChild();
        }
        ChildDisconnector(const ChildDisconnector&) = delete;
        ChildDisconnector& operator=(const ChildDisconnector&) = delete;
        void disarm() { armed_ = false; }

    private:
        Manager& manager_;
        bool armed_ = true;
    };

    Manager();
    // Ends the child as terminateChild does, swallowing every error.
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Sends one request chunk (at most 65536 bytes), starting or replacing the child as needed.
    void sendRequestData(const void* bytes, std::size_t length, bool last);
    // Fetches the next response chunk; true when a non-empty chunk is available.
    bool fetchResponseData();
    // The chunk fetched last; Invalid (and disconnected) when there is none.
    const std::vector<unsigned char>& peekResponseData();
    // Changes the child's idle time-out (ms, 0: none); a running child is told at once.
    void setChildIdleTimeout(std::uint32_t ms);
    // Says "<die/>" and expects "<bye/>"; errors propagate.
    void terminateChild();
    // Forgets the child at once: closes the pipes; the child ends when it reads end of input.
    void reset();

    // Lets another thread break the manager's current or next wait (SelectSyscallFailed); cleared
    // when the next child is started.
    PipeInterface::PipeInterfaceStopNotifier& stopNotifier() { return pipe_.stopNotifier(); }

    RequestPhase requestPhase() const { return phase_; }
    ChildState childState() const { return childState_; }
    int childProcessId() const { return childPid_; }
    std::uint32_t childIdleTimeout() const { return idleTimeoutMs_; }

    // Bound of every wait for an answer or for response bytes (0: no bound).
    std::uint32_t headerTimeoutMs = 120000;
    // User the child switches to before the program starts; empty keeps the parent's user. A
    // switch the system refuses fails the start (setuidFailed, naming the user).
    std::string runAsUser;
    // Program to start (local file-system encoding) and its arguments after the program name.
    std::string programPath;
    std::vector<std::string> programArguments;

private:
    void createChild(bool wasIdle);
    void configChild(bool wasIdle);
    void verifyChildRunning();
    void disconnectFromChild() noexcept;
    bool xchgHeadersWithIdleTimeout(const PipeInterface::MsgHeader& out,
                                    PipeInterface::MsgHeader& in, IdleRestartBehavior restart);
    bool tryWriteInitialRequestHeader(const PipeInterface::MsgHeader& header, bool idleCheck,
                                      IdleRestartBehavior restart);
    void restartIdleChild();
    bool idleTimeoutDetected();
    void sendChildSetting(std::string_view name, std::string_view value);
    void doTerminateChild(ThrowBehavior behavior);
    void terminateRunningChild();
    // Reads an answer; NoMoreData and Timeout become ChildUnresponsive with `sent` as debug info.
    void tryReadHeader(PipeInterface::MsgHeader& header, std::string_view sent);
    // Writes a header; PipeClosed becomes WriteSyscallFailed (EPIPE, the header's name).
    void tryWriteHeader(const PipeInterface::MsgHeader& header);
    // One raw write; PipeClosed becomes WriteSyscallFailed (EPIPE, the bytes).
    void tryWriteData(const void* bytes, std::size_t length);
    bool processExists(int pid);
    // Collects the exit status of former children that have ended (no zombies are left).
    void reapFormerChildren();
    // After "<bye/>": gives former children a bounded moment to end, and reaps them.
    void awaitFormerChildren();

    RequestPhase phase_ = RequestPhase::NoRequest;
    ChildState childState_ = ChildState::NoChild;
    int childPid_ = -1;
    PipeInterface pipe_{WhichProcess::Parent};
    std::uint32_t idleTimeoutMs_ = 60000;
    std::vector<unsigned char> responseData_;
    std::vector<int> formerChildren_;
};

} // namespace ChildWorker
