// The table-driven arithmetic shared by the non-reflected cyclic redundancy checks (CRC-24 of
// OpenPGP, CRC-32/BZIP2): bytes enter the register most significant bit first, with no
// reflection. The register is kept in 32 bits; a check narrower than 32 bits leaves meaningless
// bits above its width, which readers mask off. MsbFirstCRCReceiver is such a check as a byte
// receiver, so that it can sit at the end of any byte pipeline.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReceiver.h"

#include <array>
#include <cstdint>

using CRCTable = std::array<std::uint32_t, 256>;

// Entry i is the register after feeding byte i into a register of 0: i moved to the top byte of
// the check's width, then eight shifts left by one, XOR-ing the polynomial whenever the top bit
// of the width was set before the shift. Entries are not masked to the width.
constexpr CRCTable MakeMsbFirstCRCTable(std::uint32_t width, std::uint32_t polynomial) {
    const std::uint32_t topBit = std::uint32_t{1} << (width - 1);
    CRCTable table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t value = i << (width - 8);
        for (int step = 0; step < 8; ++step)
            value = (value & topBit) ? (value << 1) ^ polynomial : value << 1;
        table[i] = value;
    }
    return table;
}

// The register after feeding `bytes` into `crc`, one table step per byte.
constexpr std::uint32_t UpdateMsbFirstCRC(const std::uint32_t* table, std::uint32_t width,
                                          std::uint32_t crc, ConstData bytes) {
    for (std::uint8_t byte : bytes)
        crc = table[(byte ^ (crc >> (width - 8))) & 0xFF] ^ (crc << 8);
    return crc;
}

// The register of a check of `Width` bits over everything received, preset to `InitialValue`.
// Neither the length is appended nor the register complemented: each check says how its value
// is read from the register.
template <std::uint32_t Width, std::uint32_t Polynomial, std::uint32_t InitialValue>
class MsbFirstCRCReceiver : public DataReceiver {
public:
    static constexpr std::uint32_t initialValue = InitialValue;
    static constexpr std::uint32_t polynomial = Polynomial;

    // The 256 shared lookup entries, read-only for the life of the process.
    static const std::uint32_t* Table() { return table.data(); }
    // Computes the entries that Table() holds.
    static CRCTable MakeTable() { return MakeMsbFirstCRCTable(Width, Polynomial); }

    // Presets the register again, so that one receiver checks several streams in turn.
    void Start() override { register_ = InitialValue; }
    void Receive(ConstData bytes) override {
        register_ = UpdateMsbFirstCRC(table.data(), Width, register_, bytes);
    }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

    // The raw register.
    std::uint32_t Register() const { return register_; }

private:
    // Computed at compile time, so the table exists before any static initialiser runs.
    static constexpr CRCTable table = MakeMsbFirstCRCTable(Width, Polynomial);

    std::uint32_t register_ = InitialValue;
};
