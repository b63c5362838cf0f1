// StackBase: a stack of fixed-size, untyped entries that never moves what it holds. It starts
// in a block supplied by its owner and grows into heap pieces, each twice the size of the piece
// below it; entries fill each piece from its end towards its start. One emptied heap piece is
// kept as a spare so that pushing and popping across a piece boundary does not churn the heap.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/stacks/StackPiece.h"

#include <cstddef>
#include <cstdint>
#include <limits>

class StackBase {
public:
    // `firstBlock` must outlive the stack. Only whole entries of it are used; `entrySize` must be
    // at least 1.
    StackBase(Data firstBlock, std::uint32_t entrySize);
    ~StackBase();
    StackBase(const StackBase&) = delete;
    StackBase& operator=(const StackBase&) = delete;

    // Room for a new top entry, uninitialised. Throws std::bad_alloc, leaving the stack
    // unchanged, when a heap piece is needed and cannot be had.
    void* Allocate() {
        if (top == current->start || count == std::numeric_limits<std::uint32_t>::max())
            return AllocateInNewPiece();
        top -= entrySize;
        ++count;
        return top;
    }
    // Drops the top entry (nothing happens on an empty stack).
    void Pop() {
        if (count == 0) return;
        --count;
        top += entrySize;
        if (top == current->end) StepDownFromEmptyPiece();
    }
    // Drops the top `n` entries; `n` at or above the count empties the stack.
    void Pop(std::uint32_t n) {
        const std::size_t bytes = std::size_t{n} * entrySize;
        if (n < count && bytes < static_cast<std::size_t>(current->end - top)) {
            // The current piece keeps some of its entries.
            count -= n;
            top += bytes;
            return;
        }
        if (n >= count && NothingToFreeWhenEmptied()) {
            count = 0;
            top = current->end;
            return;
        }
        PopAcrossPieces(n);
    }
    // Drops every entry and frees every heap piece, the spare included.
    void PopAll() {
        count = 0;
        if (NothingToFreeWhenEmptied()) {
            top = current->end;
            return;
        }
        PopAllPieces();
    }
    // The entry `depth` places below the top (0 is the top entry); null past the bottom.
    unsigned char* AtDepth(std::uint32_t depth) const {
        // Entries near the top are nearly always in the current piece.
        const std::size_t offset = std::size_t{depth} * entrySize;
        if (depth < count && offset < static_cast<std::size_t>(current->end - top))
            return top + offset;
        return AtDepthInLowerPiece(depth);
    }

    std::uint32_t Count() const { return count; }
    bool IsEmpty() const { return count == 0; }
    std::uint32_t EntrySize() const { return entrySize; }

    // Capacity in entries of the piece holding the top, and of the spare piece (0 when none).
    std::size_t CurrentPieceCapacity() const { return current->Capacity() / entrySize; }
    std::size_t SpareCapacity() const { return spare ? spare->Capacity() / entrySize : 0; }

private:
    // Allocate() when the current piece is full (or the count is at its limit).
    void* AllocateInNewPiece();
    // Whether emptying the stack frees nothing: no spare, and the entries (if any) all in the
    // first piece, the usual case of a stack emptied again and again.
    bool NothingToFreeWhenEmptied() const {
        return spare == nullptr && (current == &first || top == current->end);
    }
    // PopAll() when emptying the stack frees some piece.
    void PopAllPieces();
    // Pop(n) when the current piece empties (or the whole stack does).
    void PopAcrossPieces(std::uint32_t n);
    // AtDepth() for an entry outside the current piece (or past the bottom).
    unsigned char* AtDepthInLowerPiece(std::uint32_t depth) const;
    // The current piece holds nothing: free the spare and, above the first piece, keep the
    // emptied piece as the spare and step down to the (full) piece below.
    void StepDownFromEmptyPiece();
    void FreeSpare();

    StackPiece first;
    std::uint32_t entrySize;
    StackPiece* current;
    StackPiece* spare = nullptr;
    std::uint32_t count = 0;
    unsigned char* top;
};
