// CRC24: the 24-bit cyclic redundancy check of OpenPGP (polynomial 0x864CFB, initial value
// 0xB704CE, most significant bit first, no reflection, no final XOR) as a byte receiver, so that
// it can sit at the end of any byte pipeline.
#pragma once

#include "foundation/text/checksums/MsbFirstCRC.h"

#include <cstdint>

class CRC24 : public MsbFirstCRCReceiver<24, 0x864CFB, 0xB704CE> {
public:
    // The check of the bytes received since construction or the last Start: the low 24 bits of
    // the register.
    std::uint32_t Checksum() const { return Register() & 0xFFFFFF; }
};
