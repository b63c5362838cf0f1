// Debugging aids: a ring of the codes of the last ten throws, and an empty function with C
// linkage on which a debugger can break. Nothing in the system depends on them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// A ring of the last `size` recorded codes. Readers and writers take no lock; a reader that runs
// alongside a writer may see the previous code in the slot being written.
class ThrowTraceRing {
public:
    static constexpr std::size_t size = 10;

    constexpr ThrowTraceRing() = default;

    void Record(std::int32_t code) noexcept;
    // Writes `count` codes to `out`, newest first, wrapping around to older ones (and round the
    // ring again when `count` exceeds its size): -1 for slots never written, or 0 for every slot
    // while nothing has been recorded.
    void Read(std::int32_t* out, std::size_t count) const noexcept;

private:
    std::atomic<std::int32_t> codes_[size]{};
    // The number of codes recorded so far; the next one goes to slot recorded_ % size.
    std::atomic<std::uint64_t> recorded_{0};
};

// Record and read the process-wide ring.
void TraceThrow(std::int32_t code) noexcept;
void GetLastThrows(std::int32_t* out, std::size_t count) noexcept;
// The size of the ring: 10.
std::size_t GetLastThrowsSize() noexcept;

// Does nothing; a place for a breakpoint.
extern "C" void TraceDebugMessage(const char* message);
