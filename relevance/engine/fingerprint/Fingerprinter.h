// Fingerprinter: the accumulator of one evaluation step's fingerprint. Content (the bytes of
// values) is summed as CRC-24 checks; global dependencies are remembered as bits, so that their
// state is read only when a fingerprint is checked.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>

class GlobalDependency;

class Fingerprinter {
public:
    // Bit 31 of Bits(): content was accumulated. Bits 0 to 30 name global dependencies by number.
    static constexpr std::uint32_t contentBit = 0x80000000u;

    Fingerprinter() = default;

    void Reset() {
        sum = 0;
        bits = 0;
    }

    // Adds the CRC-24 (OpenPGP) of the bytes to the sum and marks content. An empty range adds
    // the CRC's initial value.
    void Accumulate(ConstData bytes);
    // sum = sum * 17 + c, wrapping.
    void AccumulateConstant(unsigned char c);
    // Marks the dependency's bit when its number is below 31; otherwise (or when it is not
    // registered) adds its current state at once through its fingerprint function.
    void AccumulateGlobalDependency(const GlobalDependency& dependency);
    void Combine(const Fingerprinter& other);

    std::uint32_t Sum() const { return sum; }
    std::uint32_t Bits() const { return bits; }

private:
    std::uint32_t sum = 0;
    std::uint32_t bits = 0;
};

// Accumulates the bytes from `begin` up to `end`.
void Fingerprint_Byte_Range(Fingerprinter* fingerprinter, const void* begin, const void* end);
