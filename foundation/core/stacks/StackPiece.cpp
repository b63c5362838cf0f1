// Heap pieces: the header sits at the front of the allocation and the storage follows it,
// starting at the next multiple of the fundamental alignment.
#include "foundation/core/stacks/StackPiece.h"

#include <limits>
#include <new>

namespace {

constexpr std::size_t headerSize = (sizeof(StackPiece) + alignof(std::max_align_t) - 1) /
                                   alignof(std::max_align_t) * alignof(std::max_align_t);

} // namespace

StackPiece* StackPiece::AllocatePiece(std::size_t capacity, StackPiece* previous) {
    if (capacity > std::numeric_limits<std::size_t>::max() - headerSize) throw std::bad_alloc();
    auto* raw = static_cast<unsigned char*>(::operator new(headerSize + capacity));
    unsigned char* storage = raw + headerSize;
    return new (raw) StackPiece{storage, storage + capacity, previous};
}

void StackPiece::ReleasePiece(StackPiece* piece) noexcept {
    if (!piece) return;
    piece->~StackPiece();
    ::operator delete(static_cast<void*>(piece));
}
