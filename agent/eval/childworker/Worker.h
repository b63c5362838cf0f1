// Worker: the child end of the child-worker protocol. A co-process program builds one around its
// RequestHandler, hands it its standard input and output with init(), and calls work(), which
// serves settings, requests and responses until "<die/>", the idle time-out, or a failure.
#pragma once

#include "agent/eval/childworker/ChildWorkerErrors.h"
#include "agent/eval/childworker/PipeInterface.h"
#include "agent/eval/childworker/RequestHandler.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ChildWorker {

class Worker {
public:
    enum class RequestState {
        Idle = 0,
        ReceivingRequest = 1,
        RequestReceived = 2,
        SendingResponse = 3
    };

    Worker();
    explicit Worker(RequestHandler& handler);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void setRequestHandler(RequestHandler& handler) { handler_ = &handler; }

    // Takes the two descriptors (the given objects receive the pipe's previous, empty ones),
    // writes `initSuccess` and reads the `config`. Attribute errors are answered with an `error`
    // header and raised.
    void init(FileDescriptor& input, FileDescriptor& output);
    // Serves the parent; returns after "<die/>" or an idle time-out (both answered "<bye/>"),
    // otherwise leaves with an error (after the `error` header where one is due).
    void work();

    RequestState requestState() const { return state_; }
    std::uint32_t idleTimeout() const { return idleTimeoutMs_; }
    bool wasIdle() const { return wasIdle_; }

private:
    void handleRequestChunk(const PipeInterface::MsgHeader& header);
    void handleResponseChunk(const PipeInterface::MsgHeader& header);
    void handleSetting(const PipeInterface::MsgHeader& header);
    void gracefulExit();
    void writeBare(const char* name);
    void requireName(const PipeInterface::MsgHeader& header, const char* name) const;
    // Sends the `error` header for `error`, then throws it.
    template <class E>
    [[noreturn]] void reject(const E& error);
    // Runs a handler call; failures are answered and raised as RequestHandlerThrew, except
    // std::bad_alloc, which passes unchanged.
    void guarded(const std::function<void()>& call);
    RequestHandler& handler();

    RequestHandler* handler_ = nullptr;
    RequestState state_ = RequestState::Idle;
    PipeInterface pipe_{WhichProcess::Child};
    std::uint32_t idleTimeoutMs_ = 0;
    bool wasIdle_ = false;
    std::vector<unsigned char> chunk_;
};

} // namespace ChildWorker
