// The pull side of a byte stream. A consumer asks a DataReader for as many bytes as fit into its
// window until the reader is Finished. EmptyDataReader is the reader with nothing in it.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"

class EmptyDataReader;

// A reader ended before a requested range was filled.
class NoMoreData : public DebuggableException {};

class DataReader {
public:
    virtual ~DataReader() = default;

    // Goes back to the first byte, where the source can.
    virtual void Reset() = 0;
    // No more bytes will come.
    virtual bool Finished() const = 0;
    // optional: the negation of Finished, the same for every reader; a reader that knows it
    // sooner (one with bytes pushed back) says so.
    virtual bool Unfinished() const;
    // Copies as many bytes as are available now and fit into the window's free room, advancing
    // its cursor. May deliver nothing.
    virtual DataReader& operator>>(Buffer& window) = 0;
    // Fills the whole range or throws NoMoreData. The base reads into the range until it is full
    // or the reader is finished; on failure the bytes already copied stay in the range.
    // optional: the base serves every reader through the window reads above; a reader that can
    // fill a range at once does so.
    virtual DataReader& operator>>(Data range);

    // The process-wide empty reader; usable from any thread.
    static EmptyDataReader& Empty();
};

// Always finished; delivers nothing. Reading a non-empty range throws NoMoreData.
// optional: with nothing in it there is no first byte to go back to.
class EmptyDataReader final : public DataReader {
public:
    void Reset() override {}
    bool Finished() const override { return true; }
    DataReader& operator>>(Buffer&) override { return *this; }
    using DataReader::operator>>;

private:
    friend class DataReader;
    constexpr EmptyDataReader() = default;
    static EmptyDataReader instance_;
};
