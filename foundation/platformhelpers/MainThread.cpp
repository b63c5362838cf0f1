// Recording the main thread and stopping any other that enters main-thread code.
#include "foundation/platformhelpers/MainThread.h"

#include <atomic>
#include <cstdlib>
#include <thread>

void RequireMainThread() {
    static std::atomic<std::thread::id> mainThread{};
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id expected{};
    if (mainThread.compare_exchange_strong(expected, self) || expected == self) return;
    std::abort();
}
