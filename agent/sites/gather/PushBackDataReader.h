// PushBackDataReader: a DataReader over another one that takes bytes back, up to 1024 of them,
// and reads them again before anything more of the inner reader, in the order they were pushed.
// The usual use: read the first bytes of a stream, push them back, and choose a reader by them.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/streams/DataReader.h"

#include <array>
#include <cstdint>

// Pushed-back bytes would not fit the reader's buffer.
class PushBackBufferOverflow : public DebuggableException {};

class PushBackDataReader : public DataReader {
public:
    static constexpr std::uint32_t capacity = 1024;

    // `inner` must outlive the reader.
    explicit PushBackDataReader(DataReader& inner) : inner_(&inner) {}

    // Appends the bytes behind those already pushed back; PushBackBufferOverflow, taking none,
    // when they do not fit.
    void PushBack(ConstData bytes);

    // Resets the inner reader and forgets the pushed-back bytes.
    void Reset() override;
    bool Finished() const override { return !Unfinished(); }
    bool Unfinished() const override { return size_ > 0 || inner_->Unfinished(); }
    DataReader& operator>>(Buffer& window) override;
    DataReader& operator>>(Data range) override;

private:
    // Moves min(count, size_) pushed-back bytes to `to` and shifts the rest to the front.
    void TakePushedBack(std::uint8_t* to, std::uint32_t count);

    DataReader* inner_;
    std::array<std::uint8_t, capacity> buffer_{};
    std::uint32_t size_ = 0;
};
