// FiniteStackBase: the top moves down one entry per allocation and up one per release.
#include "foundation/core/stacks/FiniteStackBase.h"

#include "foundation/core/stacks/StackExceptions.h"

#include <cstddef>

FiniteStackBase::FiniteStackBase(void* storage, std::uint32_t capacity, std::uint32_t entrySize)
    : start(static_cast<unsigned char*>(storage)), entrySize(entrySize == 0 ? 1 : entrySize) {
    end = start + std::size_t{capacity} * this->entrySize;
    top = end;
}

void* FiniteStackBase::Allocate(std::uint32_t size) {
    // The room is tested against a whole entry, because the top moves by entrySize even for a
    // smaller request.
    if (size > entrySize || static_cast<std::size_t>(top - start) < entrySize) throw StackFull();
    top -= entrySize;
    ++count;
    return top;
}

void FiniteStackBase::Release(void* entry) {
    // On an empty stack the top equals the end, so the count check keeps the top from passing it.
    if (count == 0 || entry != top) return;
    top += entrySize;
    --count;
}

void FiniteStackBase::Pop(std::uint32_t n) {
    // With 2 entries left, n = 5 becomes 2 and the top stops exactly at the end.
    if (n > count) n = count;
    top += std::size_t{n} * entrySize;
    count -= n;
}
