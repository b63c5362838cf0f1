// ChecksumReceiver: a byte receiver that keeps the 32-bit cyclic redundancy check register of
// everything it receives (polynomial 0x04C11DB7, most significant bit first, preset to
// 0xFFFFFFFF, no reflection). The complement of the register is the standard CRC-32/BZIP2 value;
// the receiver itself never complements it.
#pragma once

#include "foundation/text/checksums/MsbFirstCRC.h"

#include <cstdint>

class ChecksumReceiver : public MsbFirstCRCReceiver<32, 0x04C11DB7, 0xFFFFFFFF> {
public:
    // The CRC-32/BZIP2 value of the bytes received since construction or the last Start: the
    // complement of the register.
    std::uint32_t Checksum() const { return ~Register(); }
};
