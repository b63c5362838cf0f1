// The fingerprint accumulator.
#include "relevance/engine/fingerprint/Fingerprinter.h"

#include "foundation/text/checksums/CRC24.h"
#include "relevance/engine/fingerprint/GlobalDependency.h"

// Folds what an evaluation used into a wrapping 32-bit sum and a set of bits. Content enters the
// sum at once as a checksum, while a dependency with a low number leaves just its bit, and
// FingerprintGlobalBits reads its state later.
void Fingerprinter::Accumulate(ConstData bytes) {
    CRC24 crc;
    crc.Receive(bytes);
    sum += crc.Checksum();
    bits |= contentBit;
}

// Unlike the other additions this one depends on order: from zero, 3 then 4 gives 55, but 4 then 3
// gives 71.
void Fingerprinter::AccumulateConstant(unsigned char c) {
    sum = sum * 17u + c;
}

void Fingerprinter::AccumulateGlobalDependency(const GlobalDependency& dependency) {
    const std::uint32_t number = GlobalDependencyNumber(dependency);
    // The unnumbered value is far above 31, so an unregistered dependency falls through to the
    // same immediate path as numbers from 31 up.
    if (number < GlobalDependency::bitCount) {
        bits |= std::uint32_t{1} << number;
        return;
    }
    dependency.Fingerprint(*this);
}

void Fingerprinter::Combine(const Fingerprinter& other) {
    sum += other.sum;
    bits |= other.bits;
}

void Fingerprint_Byte_Range(Fingerprinter* fingerprinter, const void* begin, const void* end) {
    const auto* first = static_cast<const std::uint8_t*>(begin);
    const auto* last = static_cast<const std::uint8_t*>(end);
    fingerprinter->Accumulate(ConstData(first, last));
}
