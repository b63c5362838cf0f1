// JSONNodeArena: bulk storage for the nodes, string texts and the child arrays of the containers
// of one parsed document. The tree
// builder takes room from a few large blocks instead of asking the heap once per value, and
// the blocks are given back together when the last node stored in them dies.
//
// Every node in the arena holds a reference to it, and so does the builder while it adds to it.
// A node may outlive the rest of its tree (a handle to it kept after the root was dropped) and
// die on any thread: the count is atomic and whoever takes it to zero frees every block, so a
// single surviving node keeps the whole document's storage.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class JSONNodeArena {
public:
    // Alignment of every node (enough for a long double).
    static constexpr std::size_t nodeAlignment = alignof(std::max_align_t);

    // A new arena with one reference, its maker's. Throws std::bad_alloc.
    static JSONNodeArena* Create();
    JSONNodeArena(const JSONNodeArena&) = delete;
    JSONNodeArena& operator=(const JSONNodeArena&) = delete;

    // Room for a node of `size` bytes, aligned to nodeAlignment, with `prefix` bytes (at most
    // nodeAlignment) just before it for the caller's own use; answers the node's address. The
    // node holds a reference to the arena from now on and gives it back with Release(). Only the
    // maker adds nodes, on its own thread. Throws std::bad_alloc, changing nothing.
    void* AllocateNode(std::size_t size, std::size_t prefix);
    // Room for the child array of a container the maker is making: `size` bytes at `alignment`
    // (a power of two), lasting as long as the arena. It is never given back on its own; the
    // container's nodes keep the arena alive while they use it. Throws std::bad_alloc.
    void* AllocateChildren(std::size_t size, std::size_t alignment) {
        return Take(size, alignment);
    }
    // A copy of `size` bytes that lasts as long as the arena (for no bytes, an address inside
    // it). Throws std::bad_alloc.
    const std::uint8_t* CopyText(const std::uint8_t* bytes, std::size_t size);

    // Appends `size` bytes to a text of `length` bytes at `text` that the last CopyText or
    // AppendText made, and returns where the whole text now is: in place when nothing was taken
    // from the arena since and the block has room, else in a new copy. Throws std::bad_alloc,
    // leaving the text as it was.
    const std::uint8_t* AppendText(const std::uint8_t* text, std::size_t length,
                                   const std::uint8_t* bytes, std::size_t size);

    // Gives back one reference; the last one frees every block, the arena included.
    void Release() noexcept;
    // Gives back `references` at once, as that many calls of Release() would.
    void ReleaseMany(std::size_t references) noexcept { Drop(references); }
    // Gives back the maker's reference when it has done adding, as Release() does.
    void ReleaseMaker() noexcept;

private:
    struct Block;

    JSONNodeArena(Block* first, unsigned char* top, unsigned char* end);
    ~JSONNodeArena() = default;

    // `size` bytes at `alignment` (a power of two) from the current block, or from a new one,
    // with `prefix` bytes free before them.
    void* Take(std::size_t size, std::size_t alignment, std::size_t prefix = 0);
    void* TakeFromNewBlock(std::size_t size, std::size_t alignment, std::size_t prefix);
    // Gives back `references` at once; whoever takes the count to zero frees every block.
    void Drop(std::size_t references) noexcept;

    std::atomic<std::size_t> references_{1};
    // References the maker has already counted in references_ and hands to new nodes one by one,
    // so that a node costs no atomic step when it is made. Touched by the maker only.
    std::size_t spareReferences_ = 0;
    Block* blocks_;
    unsigned char* top_;
    unsigned char* end_;
    std::size_t nextBlockSize_;
    // The text that AppendText last moved, and the end of the room it took for it.
    unsigned char* growing_ = nullptr;
    unsigned char* growingEnd_ = nullptr;
};
