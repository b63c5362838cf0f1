// The CRC-32/BZIP2 register receiver and its lookup table.
#include "foundation/checksums/ChecksumReceiver.h"

namespace {

constexpr std::uint32_t width = 32;
// Computed at compile time, so the table exists before any static initialiser runs.
constexpr CRCTable table = MakeMsbFirstCRCTable(width, ChecksumReceiver::polynomial);

} // namespace

const std::uint32_t* ChecksumReceiver::Table() {
    return table.data();
}

CRCTable ChecksumReceiver::MakeTable() {
    return MakeMsbFirstCRCTable(width, polynomial);
}

void ChecksumReceiver::Receive(ConstData bytes) {
    register_ = UpdateMsbFirstCRC(table.data(), width, register_, bytes);
}
