// The push-back buffer in front of a reader.
#include "agent/sites/gather/PushBackDataReader.h"

#include <algorithm>
#include <cstring>

void PushBackDataReader::PushBack(ConstData bytes) {
    if (bytes.Size() > capacity - size_) throw PushBackBufferOverflow();
    if (bytes.IsEmpty()) return;
    std::memcpy(buffer_.data() + size_, bytes.Start(), bytes.Size());
    size_ += bytes.Size();
}

void PushBackDataReader::Reset() {
    inner_->Reset();
    size_ = 0;
}

void PushBackDataReader::TakePushedBack(std::uint8_t* to, std::uint32_t count) {
    count = std::min(count, size_);
    if (count == 0) return;
    std::memcpy(to, buffer_.data(), count);
    std::memmove(buffer_.data(), buffer_.data() + count, size_ - count);
    size_ -= count;
}

DataReader& PushBackDataReader::operator>>(Buffer& window) {
    if (size_ == 0) {
        *inner_ >> window;
        return *this;
    }
    const bool readInnerToo = size_ < window.RoomSize();
    const std::uint32_t count = std::min(size_, window.RoomSize());
    TakePushedBack(window.Cursor(), count);
    window.Advance(count);
    if (readInnerToo) *inner_ >> window;
    return *this;
}

DataReader& PushBackDataReader::operator>>(Data range) {
    if (size_ == 0) {
        *inner_ >> range;
        return *this;
    }
    const std::uint32_t count = std::min(size_, range.Size());
    TakePushedBack(range.Start(), count);
    if (count < range.Size()) *inner_ >> Data(range.Start() + count, range.End());
    return *this;
}
