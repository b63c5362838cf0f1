// The decoding of a part body by its Content-Transfer-Encoding. The name is compared exactly:
// "base64" is decoded leniently (bytes outside the alphabet skipped, leftover bits dropped);
// every other name, "BASE64" and "quoted-printable" included, delivers the body's bytes with
// every line break written as CR LF.
#pragma once

#include "foundation/formats/base64/Base64Decoder.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/LineReceiver.h"

#include <string_view>

class Base64DecodingDataMaker : public LineReceiver {
public:
    LineReceiver& operator()(DataReceiver& target) {
        target_ = &target;
        return *this;
    }

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<std::uint64_t>) override {}
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

private:
    Base64Decoder decoder_;
    DataReceiver* target_ = nullptr;
};

class TransferDecodingDataMaker {
public:
    // The line receiver (one of the maker's own, reused by the next call) that decodes a body
    // written in `encoding` into `target`.
    LineReceiver& operator()(std::string_view encoding, DataReceiver& target);

private:
    Base64DecodingDataMaker base64_;
    LineFlattener flattener_;
};
