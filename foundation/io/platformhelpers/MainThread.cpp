// Recording the main thread and stopping any other that enters main-thread code.
#include "foundation/io/platformhelpers/MainThread.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// The thread that first called RequireMainThread; no thread before that.
std::atomic<std::thread::id> mainThread{};

} // namespace

void RequireMainThread() {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id expected{};
    if (mainThread.compare_exchange_strong(expected, self) || expected == self) return;
    std::abort();
}

bool IsMainThread() {
    const std::thread::id recorded = mainThread.load();
    return recorded != std::thread::id{} && recorded == std::this_thread::get_id();
}
