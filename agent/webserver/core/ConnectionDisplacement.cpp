// The displacement order: places held by the address, silence, age; none within its grace.
#include "agent/webserver/core/ConnectionDisplacement.h"

#include <map>

bool MayBeDisplaced(const HeldConnection& connection, TimeMark now) {
    return connection.displaceable && now - connection.since >= cDisplacementGrace;
}

std::optional<std::size_t> ChooseDisplaced(const std::vector<HeldConnection>& held, TimeMark now) {
    // Every held connection is counted, displaceable or not, so `at` below always finds the
    // address.
    std::map<IPAddressUnified, std::size_t> places;
    for (const HeldConnection& connection : held)
        ++places[connection.address];
    // Whether `a` goes before `b`.
    const auto before = [&](const HeldConnection& a, const HeldConnection& b) {
        const std::size_t ofA = places.at(a.address), ofB = places.at(b.address);
        // An address with three places loses one before an address with one place, even if the
        // latter's connection is silent and older.
        if (ofA != ofB) return ofA > ofB;
        if (a.silent != b.silent) return a.silent;
        return a.since < b.since;
    };
    // Only a connection that goes strictly before the current choice replaces it, so of equal ones
    // the lowest index stays.
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (MayBeDisplaced(held[i], now) && (!chosen || before(held[i], held[*chosen]))) chosen = i;
    return chosen;
}
