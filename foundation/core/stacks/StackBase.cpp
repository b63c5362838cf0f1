// StackBase: allocation moves the top down one entry, opening a new piece when the current one
// is full; popping moves it up, stepping down a piece whenever the current one empties.
#include "foundation/core/stacks/StackBase.h"

#include <algorithm>
#include <limits>
#include <new>

StackBase::StackBase(Data firstBlock, std::uint32_t entrySize)
    : entrySize(entrySize == 0 ? 1 : entrySize), current(&first) {
    // A piece's capacity is a whole number of entries; the tail that holds no entry is unused.
    const std::size_t entries = firstBlock.Size() / this->entrySize;
    first.start = firstBlock.Start();
    first.end = first.start + entries * this->entrySize;
    top = first.end;
}

StackBase::~StackBase() {
    PopAll();
}

void* StackBase::AllocateInNewPiece() {
    if (count == std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    if (top == current->start) {
        if (!spare) {
            // The first block may be too small for even one entry; a new piece holds at least one.
            const std::size_t capacity = std::max<std::size_t>(2 * current->Capacity(), entrySize);
            spare = StackPiece::AllocatePiece(capacity, current);
        }
        spare->previous = current;
        current = spare;
        spare = nullptr;
        top = current->end;
    }
    top -= entrySize;
    ++count;
    return top;
}

void StackBase::PopAcrossPieces(std::uint32_t n) {
    if (n >= count) {
        PopAll();
        return;
    }
    count -= n;
    std::size_t bytes = std::size_t{n} * entrySize;
    // Entries remain below, so every piece emptied here has a piece under it.
    for (std::size_t used = current->end - top; bytes >= used; used = current->end - top) {
        bytes -= used;
        StepDownFromEmptyPiece();
    }
    top += bytes;
}

void StackBase::PopAllPieces() {
    count = 0;
    while (top != current->end)
        StepDownFromEmptyPiece();
    FreeSpare();
}

unsigned char* StackBase::AtDepthInLowerPiece(std::uint32_t depth) const {
    if (depth >= count) return nullptr;
    std::size_t offset = std::size_t{depth} * entrySize;
    const std::size_t used = current->end - top;
    if (offset < used) return top + offset;
    offset -= used;
    for (const StackPiece* piece = current->previous; piece; piece = piece->previous) {
        if (offset < piece->Capacity()) return piece->start + offset;
        offset -= piece->Capacity();
    }
    return nullptr;
}

void StackBase::StepDownFromEmptyPiece() {
    top = current->end;
    FreeSpare();
    if (!current->previous) return;
    spare = current;
    current = current->previous;
    top = current->start;
}

void StackBase::FreeSpare() {
    StackPiece::ReleasePiece(spare);
    spare = nullptr;
}
