// ZlibDataMaker: a DataReceiver that runs a stream through a zlib filter to an output receiver,
// in pieces of at most 1024 bytes. Input that follows the end of a zlib stream is dropped. A
// maker serves one stream: zlib does not start over.
#pragma once

#include "foundation/compression/ZlibFilter.h"
#include "foundation/text/streams/DataReceiver.h"

class ZlibDataMaker : public DataReceiver {
public:
    explicit ZlibDataMaker(ZlibFilter::ZlibAction action) : filter_(action) {}

    // Sets the output, which must outlive the stream; returns the maker.
    DataReceiver& operator()(DataReceiver& out) {
        out_ = &out;
        return *this;
    }

    void Start() override;
    // ZlibException for damaged data.
    void Receive(ConstData bytes) override;
    // Finishes the zlib stream (ZlibException when it is cut short) and ends the output.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    DataReceiver& Out() const;

    ZlibFilter filter_;
    DataReceiver* out_ = nullptr;
};

// Inflates a zlib-format stream.
class ZlibDecompressingDataMaker : public ZlibDataMaker {
public:
    ZlibDecompressingDataMaker() : ZlibDataMaker(ZlibFilter::ZlibAction::decompress) {}
};
