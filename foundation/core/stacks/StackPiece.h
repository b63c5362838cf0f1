// StackPiece: one run of storage of a growing stack or stack allocator. The first piece of an
// owner is a block the owner supplies; later pieces live on the heap, header and storage in one
// allocation, the storage aligned for any fundamental type.
#pragma once

#include <cstddef>

struct StackPiece {
    unsigned char* start = nullptr;
    unsigned char* end = nullptr;
    StackPiece* previous = nullptr;

    std::size_t Capacity() const { return static_cast<std::size_t>(end - start); }

    // A heap piece with room for `capacity` bytes; throws std::bad_alloc when the heap refuses.
    static StackPiece* AllocatePiece(std::size_t capacity, StackPiece* previous);
    // Frees a piece made by AllocatePiece; null is ignored.
    static void ReleasePiece(StackPiece* piece) noexcept;
};
