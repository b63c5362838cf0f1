// StackAllocatorBase: a bump allocator with marks. It hands out 8-byte aligned blocks from a
// first block its owner supplies, then from heap pieces, each at least twice the size of the
// one before; nothing it hands out ever moves. Releasing to a mark frees everything allocated
// after the mark was taken. One emptied heap piece is kept as a spare for the next growth.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/stacks/StackPiece.h"

#include <cstddef>
#include <cstdint>

class StackAllocatorBase {
public:
    // Every block handed out is aligned to this and its size a multiple of it.
    static constexpr std::size_t alignment = 8;

    // `firstBlock` must outlive the allocator; bytes in front of its first 8-byte boundary are
    // not used.
    explicit StackAllocatorBase(Data firstBlock);
    ~StackAllocatorBase();
    StackAllocatorBase(const StackAllocatorBase&) = delete;
    StackAllocatorBase& operator=(const StackAllocatorBase&) = delete;

    // `n` bytes rounded up to a multiple of 8 (a request of 0 takes 8). Throws std::bad_alloc,
    // leaving the allocator unchanged, when a heap piece is needed and cannot be had.
    void* Allocate(std::uint32_t n) {
        const std::size_t size =
            n == 0 ? alignment : (std::size_t{n} + alignment - 1) / alignment * alignment;
        if (static_cast<std::size_t>(current->end - top) < size) AddPiece(size);
        void* block = top;
        top += size;
        return block;
    }
    // Frees the most recent allocation, `block`, and everything allocated after it. Throws
    // InvalidAllocatorMark, changing nothing, when `block` is not a live allocation of the
    // piece in use.
    void Release(const void* block);
    // Frees everything allocated after `mark` (a value of Top()) was taken. Throws
    // InvalidAllocatorMark, changing nothing, when `mark` is not a live position.
    void ReleaseTo(const void* mark);
    // Frees everything, the heap pieces and the spare included.
    void ReleaseAll();

    // The next free address: the mark to pass to ReleaseTo later.
    const void* Top() const { return top; }

    // What the allocator holds: whether the piece in use is the first block, and the byte
    // capacities of the piece in use and of the spare (0 when there is none).
    bool InFirstBlock() const { return current == &first; }
    std::size_t CurrentPieceCapacity() const { return current->Capacity(); }
    std::size_t SpareCapacity() const { return spare ? spare->Capacity() : 0; }

private:
    // Opens a piece with room for `size` bytes above the current one, reusing the spare when
    // it is big enough.
    void AddPiece(std::size_t size);
    // Empties the current piece and, above the first block, steps down to the piece below,
    // which then counts as full.
    void RemovePiece();
    StackPiece* AllocatePiece(std::size_t size) const;
    void ReleasePiece(StackPiece*& piece);
    bool IsLivePosition(const unsigned char* position) const;

    StackPiece first;
    StackPiece* current;
    StackPiece* spare = nullptr;
    unsigned char* top;
};
