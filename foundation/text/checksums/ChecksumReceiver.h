// ChecksumReceiver: a byte receiver that keeps the 32-bit cyclic redundancy check register of
// everything it receives (polynomial 0x04C11DB7, most significant bit first, preset to
// 0xFFFFFFFF, no reflection). The complement of the register is the standard CRC-32/BZIP2 value;
// the receiver itself never complements it.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/checksums/MsbFirstCRC.h"
#include "foundation/streams/DataReceiver.h"

#include <cstdint>

class ChecksumReceiver : public DataReceiver {
public:
    static constexpr std::uint32_t initialValue = 0xFFFFFFFF;
    static constexpr std::uint32_t polynomial = 0x04C11DB7;

    ChecksumReceiver() = default;

    // The 256 shared lookup entries, read-only for the life of the process.
    static const std::uint32_t* Table();
    // Computes the entries that Table() holds.
    static CRCTable MakeTable();

    // Presets the register again, so that one receiver checks several streams in turn.
    void Start() override { register_ = initialValue; }
    void Receive(ConstData bytes) override;
    // Does nothing: neither the length is appended nor the register complemented.
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

    // The raw register.
    std::uint32_t Register() const { return register_; }
    // The CRC-32/BZIP2 value of the bytes received since construction or the last Start: the
    // complement of the register.
    std::uint32_t Checksum() const { return ~register_; }

private:
    std::uint32_t register_ = initialValue;
};
