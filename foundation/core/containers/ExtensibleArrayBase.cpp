// The chunk arithmetic of ExtensibleArrayBase. The chunk of a byte offset is found with one
// division and one bit scan: k = floor(log2(offset / first + 1)).
#include "foundation/core/containers/ExtensibleArrayBase.h"

#include <bit>
#include <new>

ExtensibleArrayBase::ExtensibleArrayBase(std::size_t elementSize, std::span<std::byte> firstChunk)
    : elementSize_(elementSize), firstSize_(firstChunk.size()) {
    // The first chunk must hold a whole number of elements. Later chunks are multiples of its
    // size, so no element straddles two chunks.
    if (elementSize_ == 0 || firstSize_ == 0 || firstChunk.data() == nullptr ||
        firstSize_ % elementSize_ != 0)
        throw InvalidExtensibleArrayLayout();
    chunks_[0] = firstChunk.data();
}

ExtensibleArrayBase::~ExtensibleArrayBase() {
    FreeChunksFrom(1);
}

std::size_t ExtensibleArrayBase::ChunkOfOffset(std::size_t offset) const {
    // With a first chunk of 64 bytes, offsets 0 to 63 give chunk 0, 64 to 191 chunk 1, and 192
    // starts chunk 2.
    return static_cast<std::size_t>(std::bit_width(offset / firstSize_ + 1)) - 1;
}

std::size_t ExtensibleArrayBase::ChunkStart(std::size_t k) const {
    // Each chunk is twice the one before, so 64 gives starts of 0, 64 and 192.
    return firstSize_ * ((std::size_t{1} << k) - 1);
}

std::size_t ExtensibleArrayBase::ChunkOfElement(std::size_t index) const {
    return ChunkOfOffset(index * elementSize_);
}

void* ExtensibleArrayBase::ElementAt(std::size_t index) const {
    std::size_t offset = index * elementSize_;
    std::size_t k = ChunkOfOffset(offset);
    return chunks_[k] + (offset - ChunkStart(k));
}

void* ExtensibleArrayBase::Allocate() {
    std::size_t offset = count_ * elementSize_;
    std::size_t k = ChunkOfOffset(offset);
    if (k >= kChunkSlots) throw ExtensibleArrayFull();
    // The slot may still hold a chunk that Release kept. The count rises only afterwards, so a
    // failed allocation leaves the array unchanged.
    if (!chunks_[k]) chunks_[k] = static_cast<std::byte*>(::operator new(firstSize_ << k));
    ++count_;
    return chunks_[k] + (offset - ChunkStart(k));
}

void ExtensibleArrayBase::Release(const void* element) {
    if (count_ != 0 && element == ElementAt(count_ - 1)) Release(std::size_t{1});
}

void ExtensibleArrayBase::Release(std::size_t count) {
    if (count > count_) throw ExtensibleArrayUnderflow();
    count_ -= count;
    // Keeps the chunks that twice the remaining elements would need, so that releasing and
    // appending around a boundary does not free and allocate each time. With 16-byte elements and
    // a first chunk of 64, chunk 1 stays at two elements and goes at one.
    std::size_t keep = ChunkOfOffset(2 * count_ * elementSize_);
    if (keep + 1 < kChunkSlots) FreeChunksFrom(keep + 1);
}

void ExtensibleArrayBase::ReleaseAll() {
    count_ = 0;
    FreeChunksFrom(1);
}

void ExtensibleArrayBase::FreeChunksFrom(std::size_t k) {
    // Chunks are allocated in order and freed from the back, so the first empty slot ends the
    // list. Callers start at 1 or above because chunk 0 is not heap memory owned here.
    for (; k < kChunkSlots && chunks_[k]; ++k) {
        ::operator delete(chunks_[k]);
        chunks_[k] = nullptr;
    }
}
