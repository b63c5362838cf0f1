// Fuzz target: arbitrary bytes as a DNS reply read into relay candidates, with the target-name
// resolver stood in by one that answers from the name's length (no network). Any input either
// gives a list or raises one of the codec's exceptions; nothing else may happen, and no walk may
// loop. The same bytes are also read as a single name and compared with itself and with texts.
#include "agent/net/dns/ServiceReplies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::vector<IPAddressUnified> FakeResolve(const UStringRef<UTF8>& name,
                                          ResolveHostAddressesOrderingMode) {
    if (name.SizeInUnits() % 3 == 0) return {};
    return {IPAddressUnified(192, 0, 2, static_cast<std::uint8_t>(name.SizeInUnits()))};
}

void ReadReply(ConstData reply, ConstData service) {
    std::set<std::string> unresolved;
    try {
        const auto entries = MakeHostListFromServiceReply(
            service, ConstData("example."), reply, Instant::Jan_1_1970_GMT(),
            ResolveHostAddressesOrderingMode::IPV4ThenIPV6, unresolved, nullptr, FakeResolve);
        for (const HostSelectorEntry& entry : entries)
            Require(entry.probeLimit != 0);
    } catch (const DebuggableException&) {
        // BadDNSReply, BadDNSName and the codec's record errors are the expected refusals.
    }
}

void ReadName(ConstData bytes) {
    try {
        DNSCompressedName compressed;
        bytes >> compressed;
        const DNSName name(compressed, bytes);
        Require(name == name);
        Require(!(name < name));
        const std::string text = MakeString(name);
        (void)(name == ConstData(text));
        std::uint8_t out[600];
        (void)(Data(out, sizeof out) << name);
    } catch (const DebuggableException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData bytes(data, size);
    ReadReply(bytes, ConstData("_r.example."));
    ReadReply(bytes, ConstData("S"));
    ReadName(bytes);
    return 0;
}
