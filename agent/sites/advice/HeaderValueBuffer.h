// HeaderValueBuffer: the value of one header field kept in a buffer of fixed capacity. Each
// occurrence of the field replaces the value; bytes past the capacity are dropped without an
// error, so a long value keeps its first `capacity` bytes.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstddef>
#include <string>
#include <string_view>

class HeaderValueBuffer : public DataReceiver {
public:
    explicit HeaderValueBuffer(std::size_t capacity) : capacity_(capacity) {
        value_.reserve(capacity);
    }

    void Start() override { value_.clear(); }
    void Receive(ConstData bytes) override {
        const std::size_t room = capacity_ - value_.size();
        const std::size_t kept = bytes.Size() < room ? bytes.Size() : room;
        value_.append(reinterpret_cast<const char*>(bytes.begin()), kept);
    }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

    void Clear() { value_.clear(); }
    bool IsEmpty() const { return value_.empty(); }
    std::string_view Text() const { return value_; }
    ConstData Bytes() const { return ConstData(std::string_view(value_)); }
    // Byte-for-byte equality with `text`.
    bool Is(std::string_view text) const { return value_ == text; }

private:
    std::size_t capacity_;
    std::string value_;
};
