// FiniteStackBase: a stack of fixed capacity over storage its owner supplies. Entries fill the
// storage from its end towards its start; a push into a full stack throws StackFull.
#pragma once

#include <cstddef>
#include <cstdint>

class FiniteStackBase {
public:
    // Room for `capacity` entries of `entrySize` bytes at `storage`, which must outlive the stack.
    // `entrySize` must be at least 1.
    FiniteStackBase(void* storage, std::uint32_t capacity, std::uint32_t entrySize);
    FiniteStackBase(const FiniteStackBase&) = delete;
    FiniteStackBase& operator=(const FiniteStackBase&) = delete;

    // Room for a new top entry of `size` bytes (at most the entry size; the top always moves by
    // one entry). Throws StackFull, leaving the stack unchanged, when no entry is free.
    void* Allocate(std::uint32_t size);
    void* Allocate() { return Allocate(entrySize); }
    // Gives back the top entry; any address other than the top is ignored.
    void Release(void* entry);
    // Drops the top entry (nothing happens on an empty stack).
    void Pop() { Pop(1); }
    // Drops the top `n` entries; `n` is capped at the count.
    void Pop(std::uint32_t n);
    void PopAll() { Pop(count); }
    // The entry `depth` places below the top (0 is the top entry); null past the bottom.
    unsigned char* AtDepth(std::uint32_t depth) const {
        if (depth >= count) return nullptr;
        return top + std::size_t{depth} * entrySize;
    }

    std::uint32_t Count() const { return count; }
    bool IsEmpty() const { return count == 0; }
    std::uint32_t Capacity() const { return static_cast<std::uint32_t>((end - start) / entrySize); }

private:
    unsigned char* start;
    unsigned char* end;
    std::uint32_t entrySize;
    std::uint32_t count = 0;
    unsigned char* top;
};
