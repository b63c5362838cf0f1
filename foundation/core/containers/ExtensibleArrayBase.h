// ExtensibleArrayBase: the untyped storage of the growable arrays whose elements never move.
// Elements of one fixed size are laid end to end over up to 24 chunks: chunk 0 is a block the
// owner supplies, chunk k (1..23) a heap block of (first size << k) bytes allocated on first use.
// Element i lies at byte offset i * elementSize in the concatenation of the chunks, so chunk k
// covers the offsets [first * (2^k - 1), first * (2^(k+1) - 1)).
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstddef>
#include <span>

// The first chunk is empty or not a whole number of elements, or the element size is 0.
class InvalidExtensibleArrayLayout : public DebuggableException {};
// Release was asked to drop more elements than the array holds; nothing was dropped.
class ExtensibleArrayUnderflow : public DebuggableException {};
// All 24 chunks are full; nothing was appended.
class ExtensibleArrayFull : public DebuggableException {};

class ExtensibleArrayBase {
public:
    static constexpr std::size_t kChunkSlots = 24;

    // An empty array of elements of `elementSize` bytes whose first chunk is `firstChunk`, which
    // must outlive the array and hold a whole, non-zero number of elements.
    ExtensibleArrayBase(std::size_t elementSize, std::span<std::byte> firstChunk);
    ~ExtensibleArrayBase();

    ExtensibleArrayBase(const ExtensibleArrayBase&) = delete;
    ExtensibleArrayBase& operator=(const ExtensibleArrayBase&) = delete;

    // Appends one element slot (uninitialised) and returns its address. Throws std::bad_alloc
    // when a new chunk cannot be allocated and ExtensibleArrayFull past the last chunk; the count
    // is then unchanged.
    void* Allocate();

    // Drops the last element when `element` is its address; otherwise does nothing.
    void Release(const void* element);
    // Drops the last `count` elements. Heap chunks past the one holding offset
    // 2 * Count() * elementSize are freed, so one chunk of spare room is kept.
    void Release(std::size_t count);
    // Drops every element and frees every heap chunk.
    void ReleaseAll();

    std::size_t Count() const { return count_; }
    std::size_t ElementSize() const { return elementSize_; }
    // The address of element `index`; requires index < Count().
    void* ElementAt(std::size_t index) const;
    // Whether chunk `k` currently has storage (chunk 0 always has).
    bool HasChunk(std::size_t k) const { return k < kChunkSlots && chunks_[k] != nullptr; }
    // The chunk that holds element `index`.
    std::size_t ChunkOfElement(std::size_t index) const;

private:
    std::size_t ChunkOfOffset(std::size_t offset) const;
    std::size_t ChunkStart(std::size_t k) const;
    void FreeChunksFrom(std::size_t k);

    std::size_t elementSize_;
    std::size_t firstSize_;
    std::size_t count_ = 0;
    std::byte* chunks_[kChunkSlots] = {};
};
