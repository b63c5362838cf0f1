// StackAllocatorBase: allocation bumps the top of the current piece towards its end; release
// moves it back and drops the pieces above the released position, keeping the last one dropped
// as the spare.
#include "foundation/core/stacks/StackAllocatorBase.h"

#include "foundation/core/stacks/StackExceptions.h"

#include <algorithm>
#include <functional>

namespace {

// Pointers of different pieces are unrelated objects: compare them through the total order.
bool Between(const unsigned char* low, const unsigned char* p, const unsigned char* high) {
    std::less_equal<const unsigned char*> notAfter;
    return notAfter(low, p) && notAfter(p, high);
}

unsigned char* AlignUp(unsigned char* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const auto misalignment = address % StackAllocatorBase::alignment;
    return misalignment == 0 ? p : p + (StackAllocatorBase::alignment - misalignment);
}

} // namespace

StackAllocatorBase::StackAllocatorBase(Data firstBlock) : current(&first) {
    first.start = firstBlock.Start();
    first.end = first.start + firstBlock.Size();
    if (first.start) {
        unsigned char* aligned = AlignUp(first.start);
        first.start = first.end - first.start < aligned - first.start ? first.end : aligned;
    }
    top = first.start;
}

StackAllocatorBase::~StackAllocatorBase() {
    ReleaseAll();
}

void StackAllocatorBase::Release(const void* block) {
    const auto* position = static_cast<const unsigned char*>(block);
    if (!Between(current->start, position, top) || position == top) throw InvalidAllocatorMark();
    top = current->start + (position - current->start);
    if (top == current->start) RemovePiece();
}

void StackAllocatorBase::ReleaseTo(const void* mark) {
    const auto* position = static_cast<const unsigned char*>(mark);
    if (!IsLivePosition(position)) throw InvalidAllocatorMark();
    while (!Between(current->start, position, current->end))
        RemovePiece();
    top = current->start + (position - current->start);
    if (top == current->start) RemovePiece();
}

void StackAllocatorBase::ReleaseAll() {
    while (current->previous)
        RemovePiece();
    RemovePiece();
}

void StackAllocatorBase::AddPiece(std::size_t size) {
    StackPiece* next = spare;
    if (!next || next->Capacity() < size) {
        // Allocate before freeing the small spare, so that a failure leaves everything as it was.
        next = AllocatePiece(size);
        ReleasePiece(spare);
    }
    spare = nullptr;
    next->previous = current;
    current = next;
    top = current->start;
}

void StackAllocatorBase::RemovePiece() {
    top = current->start;
    ReleasePiece(spare);
    if (!current->previous) return;
    spare = current;
    current = current->previous;
    top = current->end;
}

StackPiece* StackAllocatorBase::AllocatePiece(std::size_t size) const {
    return StackPiece::AllocatePiece(std::max(size, 2 * current->Capacity()), current);
}

void StackAllocatorBase::ReleasePiece(StackPiece*& piece) {
    StackPiece::ReleasePiece(piece);
    piece = nullptr;
}

// A position is live when it lies in the current piece no higher than the top, or anywhere in a
// piece below it (those count as full).
bool StackAllocatorBase::IsLivePosition(const unsigned char* position) const {
    if (Between(current->start, position, top)) return true;
    for (const StackPiece* piece = current->previous; piece; piece = piece->previous)
        if (Between(piece->start, position, piece->end)) return true;
    return false;
}
