// The table of reaped children: a fixed ring of slots written from signal context with lock-free
// atomics. A slot's pid is set last, after its status, and cleared by the reader that takes it.
#include "foundation/io/platformhelpers/ReapedChildren.h"

#include <sys/wait.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>

namespace {

struct ReapedChild {
    std::atomic<pid_t> pid{0};
    std::atomic<int> status{0};
};

constexpr std::size_t cSlots = 128;
std::array<ReapedChild, cSlots> reaped;
std::atomic<std::size_t> nextSlot{0};

static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);

void Keep(pid_t pid, int status) {
    ReapedChild& slot = reaped[nextSlot.fetch_add(1) % cSlots];
    slot.pid.store(0);
    slot.status.store(status);
    slot.pid.store(pid);
}

bool Take(pid_t pid, int& status) {
    for (ReapedChild& slot : reaped) {
        if (slot.pid.load() != pid) continue;
        status = slot.status.load();
        pid_t expected = pid;
        if (slot.pid.compare_exchange_strong(expected, 0)) return true;
    }
    return false;
}

} // namespace

void ReapFinishedChildren() {
    const int savedErrno = errno;
    int status = 0;
    pid_t pid;
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0)
        Keep(pid, status);
    errno = savedErrno;
}

pid_t WaitForChild(pid_t pid, int& status, int options) {
    for (;;) {
        const pid_t result = ::waitpid(pid, &status, options);
        if (result >= 0) return result;
        if (errno == EINTR) continue;
        if (errno == ECHILD && Take(pid, status)) return pid;
        return result;
    }
}
