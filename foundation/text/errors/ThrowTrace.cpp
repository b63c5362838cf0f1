// The throw-trace ring and the process-wide instance behind TraceThrow and GetLastThrows.
#include "foundation/text/errors/ThrowTrace.h"

namespace {

constinit ThrowTraceRing processRing;

} // namespace

void ThrowTraceRing::Record(std::int32_t code) noexcept {
    const std::uint64_t slot = recorded_.fetch_add(1, std::memory_order_relaxed) % size;
    codes_[slot].store(code, std::memory_order_relaxed);
}

void ThrowTraceRing::Read(std::int32_t* out, std::size_t count) const noexcept {
    const std::uint64_t recorded = recorded_.load(std::memory_order_relaxed);
    if (recorded == 0) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = 0;
        return;
    }
    // Slots are filled in order 0, 1, 2 ..., so those at or past `recorded` were never written.
    const std::uint64_t newest = (recorded - 1) % size;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t slot = (newest + size - i % size) % size;
        out[i] = slot < recorded ? codes_[slot].load(std::memory_order_relaxed) : -1;
    }
}

void TraceThrow(std::int32_t code) noexcept {
    processRing.Record(code);
}

void GetLastThrows(std::int32_t* out, std::size_t count) noexcept {
    processRing.Read(out, count);
}

std::size_t GetLastThrowsSize() noexcept {
    return ThrowTraceRing::size;
}

extern "C" void TraceDebugMessage(const char*) {}
