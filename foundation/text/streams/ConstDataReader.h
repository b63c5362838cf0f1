// ConstDataReader: a DataReader over bytes in memory that it does not own.
#pragma once

#include "foundation/text/streams/DataReader.h"

class ConstDataReader : public DataReader {
public:
    // Reads `bytes`, which must outlive the reader.
    explicit ConstDataReader(ConstData bytes) : window_(bytes), start_(bytes.begin()) {}

    // Back to the first byte.
    void Reset() override;
    bool Finished() const override { return window_.IsEmpty(); }
    // Copies min(remaining bytes, free room) and advances both.
    DataReader& operator>>(Buffer& window) override;
    // Copies exactly the range's size; throws NoMoreData, consuming nothing, when fewer bytes
    // remain.
    DataReader& operator>>(Data range) override;

    // The bytes not read yet.
    ConstData Remaining() const { return window_.Unread(); }

private:
    ConstBuffer window_;
    const std::uint8_t* start_;
};
