// Consumable windows over bytes for streaming code: ConstBuffer reads (cursor .. end), Buffer
// writes (cursor .. end of the room), and BufferMaster owns the fill level of storage handed to
// it and can drop bytes from the front of what it holds. None of them allocates.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>

// A read window: `cursor` is the next unread byte.
class ConstBuffer {
public:
    constexpr ConstBuffer() = default;
    constexpr ConstBuffer(ConstData data) : cursor_(data.begin()), end_(data.end()) {}

    constexpr const std::uint8_t* Cursor() const { return cursor_; }
    constexpr const std::uint8_t* End() const { return end_; }
    constexpr ConstData Unread() const { return ConstData(cursor_, end_); }
    constexpr std::uint32_t Size() const { return Unread().Size(); }
    constexpr bool IsEmpty() const { return !(cursor_ < end_); }

    // The next byte, consumed. The caller makes sure the window is not empty.
    std::uint8_t Get() { return *cursor_++; }
    // Consumes min(count, Size()) bytes.
    void Skip(std::uint32_t count) { cursor_ += count < Size() ? count : Size(); }

private:
    const std::uint8_t* cursor_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};

// A write window: `cursor` is the next free byte; the window is full when it reaches `end`.
class Buffer {
public:
    constexpr Buffer() = default;
    constexpr Buffer(Data room) : cursor_(room.begin()), end_(room.end()) {}

    constexpr std::uint8_t* Cursor() const { return cursor_; }
    constexpr std::uint8_t* End() const { return end_; }
    // The free room.
    constexpr Data Room() const { return Data(cursor_, end_); }
    constexpr std::uint32_t RoomSize() const { return Room().Size(); }
    constexpr bool IsFull() const { return !(cursor_ < end_); }

    // Appends one byte; throws DataOverflow, writing nothing, when the window is full.
    void Put(std::uint8_t byte);
    // Marks min(count, RoomSize()) bytes of the room as written.
    void Advance(std::uint32_t count) { cursor_ += count < RoomSize() ? count : RoomSize(); }

private:
    std::uint8_t* cursor_ = nullptr;
    std::uint8_t* end_ = nullptr;
};

// Moves min(free room, unread bytes) from `in` to `out`, advancing both.
Buffer& operator<<(Buffer& out, ConstBuffer& in);
ConstBuffer& operator>>(ConstBuffer& in, Buffer& out);
// Appends as much of `bytes` as fits; the rest is dropped without an error.
Buffer& operator<<(Buffer& out, ConstData bytes);

// A Buffer over storage whose first byte is `start`: start .. cursor is the filled part and
// cursor .. end the free room.
class BufferMaster : public Buffer {
public:
    constexpr BufferMaster() = default;
    constexpr explicit BufferMaster(Data storage) : Buffer(storage), start_(storage.begin()) {}

    constexpr std::uint8_t* Storage() const { return start_; }
    constexpr ConstData Filled() const { return ConstData(start_, Cursor()); }
    constexpr std::uint32_t FilledSize() const { return Filled().Size(); }

    // Removes the first `count` filled bytes, moving the rest to the start of the storage. A
    // count beyond the filled length empties the buffer.
    void ShiftOut(std::uint32_t count);
    // Empties the buffer.
    void Clear() { ShiftOut(FilledSize()); }

private:
    std::uint8_t* start_ = nullptr;
};
