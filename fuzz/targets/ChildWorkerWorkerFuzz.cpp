// Fuzz target: arbitrary bytes as everything the agent sends its query co-process, through the
// child end of the child-worker protocol: the start-up exchange (init), then the serving loop
// (work: settings, request chunks, response fetches and goodbye) around a request handler that
// answers each request with its own bytes. The worker must return or end with one of the
// protocol's own errors, never crash, hang or leak; what it writes goes to /dev/null.
#include "agent/eval/childworker/ChildWorkerErrors.h"
#include "agent/eval/childworker/FileDescriptor.h"
#include "agent/eval/childworker/RequestHandler.h"
#include "agent/eval/childworker/Worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Answers each request with its bytes, in chunks of at most 65536 bytes.
class EchoHandler : public ChildWorker::RequestHandler {
public:
    void acceptRequestData(const unsigned char* data, unsigned length, bool last) override {
        request.insert(request.end(), data, data + length);
        if (!last) return;
        pending.swap(request);
        request.clear();
        sent = 0;
    }
    bool fetchResponseData() override {
        const std::size_t n = std::min<std::size_t>(pending.size() - sent, 65536);
        chunk.assign(pending.begin() + static_cast<std::ptrdiff_t>(sent),
                     pending.begin() + static_cast<std::ptrdiff_t>(sent + n));
        sent += n;
        return sent == pending.size();
    }
    const std::vector<unsigned char>& peekResponseData() const override { return chunk; }
    void prepareForShutdown() override {}

private:
    std::vector<unsigned char> request, pending, chunk;
    std::size_t sent = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Everything is written before the worker starts, so the bytes must fit a pipe.
    if (size > 60000) return 0;
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    if (size > 0 && ::write(ends[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(ends[1]);
    FileDescriptor input(ends[0]);
    FileDescriptor output(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    EchoHandler handler;
    ChildWorker::Worker worker(handler);
    try {
        worker.init(input, output);
        worker.work();
    } catch (const ChildWorker::Error&) {
    }
    return 0;
}
