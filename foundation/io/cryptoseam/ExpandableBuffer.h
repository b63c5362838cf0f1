// ExpandableBuffer<N>: a BufferMaster that starts on N bytes of its own inline storage and moves
// to a heap array when it must hold more, so that small payloads (a signature, a key, a chunk of
// a body) need no allocation. ExpandableBufferBase is the part that does not depend on N; it can
// also run on storage that its caller owns.
//
// The filled bytes run from Storage() to Cursor(); growing copies only those (bytes already
// shifted out of the front are not kept), so growing also compacts the buffer.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/io/net/SizedAutoArray.h"

#include <cstdint>

class ExpandableBufferBase : public BufferMaster {
public:
    // Empty, on the caller's storage, which must outlive the buffer (or until it grows).
    explicit ExpandableBufferBase(Data storage);
    // The same, but on a heap array of exactly `minimum` bytes when the storage is smaller.
    ExpandableBufferBase(Data storage, std::uint32_t minimum);
    ExpandableBufferBase(const ExpandableBufferBase&) = delete;
    ExpandableBufferBase& operator=(const ExpandableBufferBase&) = delete;

    // Makes the storage hold at least `capacity` bytes in all: a new heap array of the larger of
    // `capacity` and twice the current size, with the filled bytes at its start. Nothing happens
    // when the storage is already large enough. Throws std::bad_alloc.
    void ExpandTo(std::uint32_t capacity);

    // The storage in use: the caller's, the inline bytes, or the heap array.
    Data CurrentStorage() const noexcept { return storage_; }
    bool OnHeap() const noexcept { return !heap_.IsEmpty(); }

private:
    void MoveTo(Data storage);

    SizedAutoArray<unsigned char> heap_;
    Data storage_;
};

template <std::uint32_t N>
class ExpandableBuffer : public ExpandableBufferBase {
public:
    ExpandableBuffer() : ExpandableBufferBase(Data(inline_, inline_ + N)) {}

private:
    std::uint8_t inline_[N];
};
