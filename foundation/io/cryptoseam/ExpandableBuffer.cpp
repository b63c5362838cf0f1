// Growing a buffer from its first storage to the heap.
#include "foundation/io/cryptoseam/ExpandableBuffer.h"

#include <algorithm>
#include <cstdint>

ExpandableBufferBase::ExpandableBufferBase(Data storage)
    : BufferMaster(storage), storage_(storage) {}

ExpandableBufferBase::ExpandableBufferBase(Data storage, std::uint32_t minimum)
    : ExpandableBufferBase(storage) {
    if (storage.Size() >= minimum) return;
    heap_ = CreateArray<unsigned char>(minimum);
    MoveTo(Data(heap_.begin(), heap_.end()));
}

void ExpandableBufferBase::ExpandTo(std::uint32_t capacity) {
    const std::uint32_t size = storage_.Size();
    if (size >= capacity) return;
    const std::uint64_t doubled = 2 * static_cast<std::uint64_t>(size);
    // Data views are 32-bit: growth stops at the largest size they can show.
    const std::size_t newSize =
        std::min<std::uint64_t>(std::max<std::uint64_t>(capacity, doubled), UINT32_MAX);
    SizedAutoArray<unsigned char> previous(heap_);
    heap_ = CreateArray<unsigned char>(newSize);
    MoveTo(Data(heap_.begin(), heap_.end()));
    // `previous` frees the array held before, now that its bytes are copied.
}

void ExpandableBufferBase::MoveTo(Data storage) {
    const ConstData filled = Filled();
    std::copy(filled.begin(), filled.end(), storage.begin());
    const std::uint32_t count = filled.Size();
    static_cast<BufferMaster&>(*this) = BufferMaster(storage);
    Advance(count);
    storage_ = storage;
}
