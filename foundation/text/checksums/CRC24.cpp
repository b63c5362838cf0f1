// The OpenPGP CRC-24 receiver and its lookup table.
#include "foundation/checksums/CRC24.h"

namespace {

constexpr std::uint32_t width = 24;
// Computed at compile time, so the table exists before any static initialiser runs.
constexpr CRCTable table = MakeMsbFirstCRCTable(width, CRC24::polynomial);

} // namespace

const std::uint32_t* CRC24::Table() {
    return table.data();
}

CRCTable CRC24::MakeTable() {
    return MakeMsbFirstCRCTable(width, polynomial);
}

void CRC24::Receive(ConstData bytes) {
    register_ = UpdateMsbFirstCRC(table.data(), width, register_, bytes);
}
