// The decoding of a part body by its Content-Transfer-Encoding. The name is compared exactly:
// "base64" is decoded leniently (bytes outside the alphabet skipped, leftover bits dropped);
// "quoted-printable" decodes "=XY" escapes, joins soft line breaks and drops trailing blanks;
// every other name ("BASE64" included) delivers the body's bytes. Line breaks come out as CR LF.
#pragma once

#include "foundation/formats/base64/Base64Decoder.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstddef>
#include <string>
#include <string_view>

class Base64DecodingDataMaker : public LineReceiver {
public:
    LineReceiver& operator()(DataReceiver& target) {
        target_ = &target;
        return *this;
    }

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    // optional: base64 text carries its data in its characters only; its line breaks are not part
    // of it
    void ReceiveLineBreak(Range<std::uint64_t>) override {}
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

private:
    Base64Decoder decoder_;
    DataReceiver* target_ = nullptr;
};

// Quoted-printable lines to decoded lines. Malformed text is passed on as it stands: an "=" not
// followed by two hexadecimal digits (either case) is literal.
class QuotedPrintableLineMaker : public LineReceiver {
public:
    // White space held at the end of a piece is kept up to this many bytes.
    static constexpr std::size_t whiteSpaceCapacity = 80;

    LineReceiver& operator()(LineReceiver& target) {
        target_ = &target;
        return *this;
    }

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    // Drops trailing white space; a line ending in "=" continues on the next line.
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

private:
    void Pass(std::string_view bytes);
    // A held partial escape goes out as it stands.
    void PassPartial();
    // Decodes text that holds no trailing white space.
    void Decode(std::string_view text);

    LineReceiver* target_ = nullptr;
    std::string partial_;
    std::string white_;
};

class TransferDecodingDataMaker {
public:
    // The line receiver (one of the maker's own, reused by the next call) that decodes a body
    // written in `encoding` into `target`.
    LineReceiver& operator()(std::string_view encoding, DataReceiver& target);

private:
    Base64DecodingDataMaker base64_;
    QuotedPrintableLineMaker quotedPrintable_;
    LineFlattener flattener_;
};
