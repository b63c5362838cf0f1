// JSONNodeArena: a bump allocator over a list of heap blocks, each twice the size of the one
// before up to a ceiling; a request larger than a quarter of the next block gets a block of its
// own, so that one long string does not waste the rest of a block. The arena object itself
// lives at the start of the first block.
#include "foundation/formats/json/JSONNodeArena.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

struct JSONNodeArena::Block {
    Block* previous;
};

namespace {

constexpr std::size_t firstBlockSize = 1024;
constexpr std::size_t largestBlockSize = std::size_t{1} << 20;
// How many node references the maker counts in one atomic step.
constexpr std::size_t referenceBatch = 1024;

// The first address at or above `p` that is a multiple of `alignment` (a power of two).
unsigned char* AlignUp(unsigned char* p, std::size_t alignment) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return p + ((alignment - address % alignment) % alignment);
}

// Where the usable bytes of a block start: after its header, aligned for any node.
unsigned char* BlockStart(void* block, std::size_t headerSize) {
    return AlignUp(static_cast<unsigned char*>(block) + headerSize, JSONNodeArena::nodeAlignment);
}

} // namespace

JSONNodeArena::JSONNodeArena(Block* first, unsigned char* top, unsigned char* end)
    : blocks_(first), top_(top), end_(end), nextBlockSize_(2 * firstBlockSize) {}

JSONNodeArena* JSONNodeArena::Create() {
    void* memory = ::operator new(firstBlockSize);
    auto* first = new (memory) Block{nullptr};
    unsigned char* arenaPlace = BlockStart(first, sizeof(Block));
    unsigned char* top = arenaPlace + sizeof(JSONNodeArena);
    return new (arenaPlace)
        JSONNodeArena(first, top, static_cast<unsigned char*>(memory) + firstBlockSize);
}

void* JSONNodeArena::AllocateNode(std::size_t size, std::size_t prefix) {
    void* node = Take(size, nodeAlignment, prefix);
    if (spareReferences_ == 0) {
        references_.fetch_add(referenceBatch, std::memory_order_relaxed);
        spareReferences_ = referenceBatch;
    }
    --spareReferences_;
    return node;
}

const std::uint8_t* JSONNodeArena::CopyText(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return top_;
    void* copy = Take(size, 1);
    std::memcpy(copy, bytes, size);
    return static_cast<const std::uint8_t*>(copy);
}

const std::uint8_t* JSONNodeArena::AppendText(const std::uint8_t* text, std::size_t length,
                                              const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return text;
    if (text + length == top_ && size <= static_cast<std::size_t>(end_ - top_)) {
        std::memcpy(top_, bytes, size);
        top_ += size;
        return text;
    }
    if (text == growing_) {
        // A text that filled its room may have gone on growing at the top of the block, past it.
        const std::ptrdiff_t roomLeft = growingEnd_ - (growing_ + length);
        if (roomLeft >= 0 && size <= static_cast<std::size_t>(roomLeft)) {
            std::memcpy(growing_ + length, bytes, size);
            return text;
        }
    }
    // Moved to room for twice its new length, so that a text of many pieces is copied a
    // logarithmic number of times, not once per piece.
    const std::size_t room = 2 * (length + size);
    auto* copy = static_cast<unsigned char*>(Take(room, 1));
    if (length) std::memcpy(copy, text, length);
    std::memcpy(copy + length, bytes, size);
    growing_ = copy;
    growingEnd_ = copy + room;
    return copy;
}

void JSONNodeArena::ReleaseMaker() noexcept {
    Drop(1 + std::exchange(spareReferences_, 0));
}

void JSONNodeArena::Release() noexcept {
    Drop(1);
}

void JSONNodeArena::Drop(std::size_t references) noexcept {
    if (references_.fetch_sub(references, std::memory_order_acq_rel) != references) return;
    // The arena lives in one of the blocks: nothing of it is read once the freeing has begun.
    Block* block = blocks_;
    while (block) {
        Block* previous = block->previous;
        ::operator delete(block);
        block = previous;
    }
}

void* JSONNodeArena::Take(std::size_t size, std::size_t alignment, std::size_t prefix) {
    const auto top = reinterpret_cast<std::uintptr_t>(top_);
    const std::size_t skip = ((top + prefix + alignment - 1) & ~(alignment - 1)) - top;
    const auto room = static_cast<std::size_t>(end_ - top_);
    if (skip > room || room - skip < size) return TakeFromNewBlock(size, alignment, prefix);
    unsigned char* place = top_ + skip;
    top_ = place + size;
    return place;
}

void* JSONNodeArena::TakeFromNewBlock(std::size_t size, std::size_t alignment, std::size_t prefix) {
    const std::size_t header = sizeof(Block) + nodeAlignment + alignment + prefix;
    if (size > nextBlockSize_ / 4) {
        // A block of its own, put below the current one so that the current one stays in use.
        auto* alone = static_cast<Block*>(::operator new(header + size));
        alone->previous = blocks_->previous;
        blocks_->previous = alone;
        return AlignUp(BlockStart(alone, sizeof(Block)) + prefix, alignment);
    }
    const std::size_t blockSize = nextBlockSize_;
    auto* block = static_cast<Block*>(::operator new(blockSize));
    block->previous = blocks_;
    blocks_ = block;
    nextBlockSize_ = std::min(2 * nextBlockSize_, largestBlockSize);
    unsigned char* place = AlignUp(BlockStart(block, sizeof(Block)) + prefix, alignment);
    top_ = place + size;
    end_ = reinterpret_cast<unsigned char*>(block) + blockSize;
    return place;
}
