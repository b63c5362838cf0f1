// Fuzz target: arbitrary bytes as the stored binary form of a relay candidate entry. Reading
// either fails with ConstDataTooSmall or gives an entry that writes within its flattened length
// and reads back the same.
#include "foundation/formats/serialise/SerialiseErrors.h"
#include "relevance/inspectors/relays/HostSelectorEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool SameEntry(const HostSelectorEntry& a, const HostSelectorEntry& b) {
    if (a.hostName != b.hostName || a.address != b.address || a.port != b.port ||
        a.priority != b.priority || a.weight != b.weight || a.distanceLow != b.distanceLow ||
        a.distanceHigh != b.distanceHigh || a.competitionSize != b.competitionSize ||
        a.competitionWeight != b.competitionWeight)
        return false;
    const auto used = a.GatewayAddresses();
    for (std::size_t i = 0; i < used.size(); ++i)
        if (!(used[i] == b.gateways[i])) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ConstBuffer in{ConstData(data, size)};
    HostSelectorEntry entry;
    try {
        in >> entry;
    } catch (const ConstDataTooSmall&) {
        return 0;
    }
    std::vector<std::uint8_t> room(FlattenedLength(entry));
    Buffer out(Data(room.data(), room.size()));
    out << entry;
    ConstBuffer again{ConstData(room.data(), static_cast<std::size_t>(out.Cursor() - room.data()))};
    HostSelectorEntry back;
    again >> back;
    Require(again.IsEmpty());
    Require(SameEntry(entry, back));
    return 0;
}
