// TruncatedText<N>: at most N bytes of text copied into the holder, followed by a zero byte, for
// exceptions that carry a caller's text. A longer text keeps its first N bytes: building the
// holder never fails, so an exception can always be made to describe a failure.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>

template <std::uint32_t N>
class TruncatedText {
public:
    static constexpr std::uint32_t capacity = N;

    TruncatedText() = default;
    explicit TruncatedText(ConstData text) {
        length_ = text.Size() < N ? text.Size() : N;
        Data(bytes_, bytes_ + length_) << text;
        bytes_[length_] = 0;
    }
    // The implicit copy copies the bytes: a copy never points into the original.

    ConstData Bytes() const { return ConstData(bytes_, bytes_ + length_); }
    // The bytes followed by a zero byte.
    const char* CString() const { return reinterpret_cast<const char*>(bytes_); }
    std::uint32_t Length() const { return length_; }

private:
    std::uint32_t length_ = 0;
    std::uint8_t bytes_[N + 1] = {};
};
