// MemoryFullError: the heap is exhausted. SetNewHandler makes every failing allocation throw it
// (a kind of std::bad_alloc) instead of returning null.
#pragma once

#include <cstdint>
#include <new>

class MemoryFullError : public std::bad_alloc {
public:
    explicit MemoryFullError(std::uint32_t number = 0) : number_(number) {}
    // 0 when raised by the new-handler.
    std::uint32_t Number() const { return number_; }

private:
    std::uint32_t number_;
};

// Installs the new-handler that throws MemoryFullError(0).
void SetNewHandler();
