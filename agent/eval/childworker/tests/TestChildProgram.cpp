// A co-process for the manager's tests: a worker on standard input and output around a handler
// that obeys the request text "command:argument":
//   echo:X        answers X (in chunks of 65536 bytes)
//   throw:X       acceptRequestData throws std::runtime_error(X)
//   throwint      acceptRequestData throws an int
//   exit          the process ends at once, without an answer
//   isopen:N      answers "open" or "closed" for descriptor N
//   wasidle       answers the configuration's wasIdle ("true"/"false")
//   idletimeout   answers the current idle time-out in ms
//   pid           answers the process id
//   sleep:MS      sleeps MS milliseconds before taking the request, then answers "slept"
//   badempty      answers an empty chunk that is not the last
//   silentidle    answers "ok"; the process later ends without saying goodbye
// With the argument "--garbage" it writes a non-header and ends.
#include "agent/eval/childworker/PipeInterface.h"
#include "agent/eval/childworker/Worker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

ChildWorker::Worker* theWorker = nullptr;

class TestHandler : public ChildWorker::RequestHandler {
public:
    void acceptRequestData(const unsigned char* data, unsigned length, bool last) override {
        request_.append(reinterpret_cast<const char*>(data), length);
        if (!last) return;
        const std::string command = request_.substr(0, request_.find(':'));
        const std::string argument =
            request_.find(':') == std::string::npos ? "" : request_.substr(request_.find(':') + 1);
        request_.clear();
        response_.clear();
        offset_ = 0;
        badEmpty_ = false;
        if (command == "echo")
            response_ = argument;
        else if (command == "throw")
            throw std::runtime_error(argument);
        else if (command == "throwint")
            throw 42;
        else if (command == "exit")
            _exit(3);
        else if (command == "isopen")
            response_ = fcntl(std::atoi(argument.c_str()), F_GETFD) < 0 ? "closed" : "open";
        else if (command == "wasidle")
            response_ = theWorker->wasIdle() ? "true" : "false";
        else if (command == "idletimeout")
            response_ = std::to_string(theWorker->idleTimeout());
        else if (command == "pid")
            response_ = std::to_string(getpid());
        else if (command == "sleep") {
            usleep(static_cast<useconds_t>(std::atoi(argument.c_str())) * 1000);
            response_ = "slept";
        } else if (command == "badempty")
            badEmpty_ = true;
        else if (command == "silentidle") {
            silent_ = true;
            response_ = "ok";
        }
    }
    bool fetchResponseData() override {
        if (badEmpty_) {
            chunk_.clear();
            return false;
        }
        const std::size_t size = std::min<std::size_t>(response_.size() - offset_, 65536);
        chunk_.assign(response_.begin() + static_cast<long>(offset_),
                      response_.begin() + static_cast<long>(offset_ + size));
        offset_ += size;
        return offset_ == response_.size();
    }
    const std::vector<unsigned char>& peekResponseData() const override { return chunk_; }
    void prepareForShutdown() override {
        if (silent_) _exit(0);
    }

private:
    std::string request_;
    std::string response_;
    std::size_t offset_ = 0;
    bool badEmpty_ = false;
    bool silent_ = false;
    std::vector<unsigned char> chunk_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--garbage") == 0) {
        static constexpr char garbage[] = "hello";
        return ::write(1, garbage, sizeof garbage - 1) < 0 ? 1 : 0;
    }
    TestHandler handler;
    ChildWorker::Worker worker(handler);
    theWorker = &worker;
    FileDescriptor input(0), output(1);
    try {
        worker.init(input, output);
        worker.work();
        return 0;
    } catch (...) {
        return 2;
    }
}
