// CRC24: the 24-bit cyclic redundancy check of OpenPGP (polynomial 0x864CFB, initial value
// 0xB704CE, most significant bit first, no reflection, no final XOR) as a byte receiver, so that
// it can sit at the end of any byte pipeline.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/checksums/MsbFirstCRC.h"
#include "foundation/streams/DataReceiver.h"

#include <cstdint>

class CRC24 : public DataReceiver {
public:
    static constexpr std::uint32_t initialValue = 0xB704CE;
    static constexpr std::uint32_t polynomial = 0x864CFB;

    CRC24() = default;

    // The 256 shared lookup entries; built before first use and never freed.
    static const std::uint32_t* Table();
    // Computes the entries that Table() holds.
    static CRCTable MakeTable();

    // Resets the register to the initial value, so that one instance checks several streams.
    void Start() override { register_ = initialValue; }
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

    // The raw 32-bit register; only its low 24 bits carry the check.
    std::uint32_t Register() const { return register_; }
    // The check of the bytes received since construction or the last Start.
    std::uint32_t Checksum() const { return register_ & 0xFFFFFF; }

private:
    std::uint32_t register_ = initialValue;
};
