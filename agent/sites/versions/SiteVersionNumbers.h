// Site version numbers: decimal text to unsigned 64-bit numbers (two one-shot conversions and the
// streaming Uint64Maker that header parsers bind to their fields), the rule that tells whether
// two site versions are the same, and the checksum of a many-part version sent in its place.
// None of these throws: bad text gives 0, false or an untouched target.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/versions/ConstManyVersionRef.h"

#include <cstdint>

// The decimal value of `text`. Spaces (0x20) are skipped wherever they stand; any other
// non-digit, or a value beyond 64 bits, gives 0; empty text gives 0.
std::uint64_t ConstDataToUint64(ConstData text);

// The strict form: digits 0-9 only. A non-digit or an overflow returns false and leaves `out`
// as it was; otherwise `out` gets the value and the result tells whether any digit was read.
// Empty text sets `out` to 0 and returns false.
bool ConstDataToUint64(ConstData text, std::uint64_t& out);

// Parses a decimal value streamed in pieces. Linear white space is skipped anywhere; any other
// non-digit or an overflow spoils the value. At ReceiveEnd a bound target receives the value
// when digits were seen and nothing spoiled it; otherwise the target is left as it was.
class Uint64Maker : public DataReceiver {
public:
    Uint64Maker() = default;

    // No target: the value is parsed and dropped.
    DataReceiver& operator()() {
        target_ = nullptr;
        return *this;
    }
    // Parses into `target`, which must outlive the stream.
    DataReceiver& operator()(std::uint64_t& target) {
        target_ = &target;
        return *this;
    }

    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

    // Whether the text since Start had digits and nothing spoiled it, and the value read.
    bool Valid() const { return digitsSeen_ && !error_; }
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t* target_ = nullptr;
    bool digitsSeen_ = false;
    bool error_ = false;
    std::uint64_t value_ = 0;
};

// Two site versions are the same: by their plain versions when both many-part versions are
// empty, otherwise by the many-part versions alone.
bool SameVersions(std::uint32_t version1, ConstManyVersionRef many1, std::uint32_t version2,
                  ConstManyVersionRef many2);

// The CRC-32/BZIP2 value of the version's parts without trailing zeros, each part fed as four
// bytes least significant first. An empty or all-zero version gives 0.
std::uint32_t CRC(ConstManyVersionRef version);
