// The relevance "selected server": the relay candidate that relay selection chose, with its name,
// address and port, its service-record priority and weight, its measured distance, the size and
// weight of its priority group and the gateways on the way to it. The record belongs to relay
// selection; a value only points at it, and every answer may change at any time.
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/relays/HostSelectorInspectorContext.h"
#include "relevance/types/address/InspectorAddress.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/core/IntegerRange.h"

#include <cstdint>
#include <span>

namespace {

constexpr const char* sourceName = "h/HostSelectorInspectors";

class selected_server {
public:
    static constexpr const char* inspectorTypeName = "selected server";

    const HostSelectorEntry* entry = nullptr;
};

const HostSelectorEntry& EntryOf(const selected_server& server) {
    if (server.entry == nullptr) throw InspectorInternalError(sourceName, 43);
    return *server.entry;
}

// The address bytes the family uses are all zero.
bool IsAllZero(const IPAddressUnified& address) {
    return address.isAnyAddress();
}

selected_server SelectedServer() {
    const auto* context =
        dynamic_cast<const HostSelectorInspectorContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    const HostSelectorEntry& entry = context->SelectedHost();
    if (entry.hostName.empty()) throw NoSuchObject();
    selected_server server;
    server.entry = &entry;
    return server;
}

inspector_string NameOf(Of, const selected_server& server) {
    return UTF8ToInspectorString(StdToUTF8Ref(EntryOf(server).hostName));
}

ipv4or6_inspector_address IPAddressOf(Of, const selected_server& server) {
    return ipv4or6_inspector_address(EntryOf(server).address);
}

integer PortNumberOf(Of, const selected_server& server) {
    return integer(EntryOf(server).port);
}

integer PriorityOf(Of, const selected_server& server) {
    return integer(EntryOf(server).priority);
}

integer WeightOf(Of, const selected_server& server) {
    return integer(EntryOf(server).weight);
}

integer_range DistanceOf(Of, const selected_server& server) {
    const HostSelectorEntry& entry = EntryOf(server);
    return integer_range{integer(entry.distanceLow), integer(entry.distanceHigh)};
}

integer CompetitionSizeOf(Of, const selected_server& server) {
    return integer(EntryOf(server).competitionSize);
}

integer CompetitionWeightOf(Of, const selected_server& server) {
    return integer(EntryOf(server).competitionWeight);
}

// Slot n among the slots in use; none past them or for an all-zero address.
ipv4or6_inspector_address GatewayOf(const integer& n, Of, const selected_server& server) {
    const std::span<const IPAddressUnified> slots = EntryOf(server).GatewayAddresses();
    if (n.Value() < 0 || static_cast<std::uint64_t>(n.Value()) >= slots.size())
        throw NoSuchObject();
    const IPAddressUnified& slot = slots[static_cast<std::size_t>(n.Value())];
    if (IsAllZero(slot)) throw NoSuchObject();
    return ipv4or6_inspector_address(slot);
}

// The slots in use, nearest first; `skipEmpty` passes over invalid and all-zero slots.
template <bool skipEmpty>
class gateway_iterator_of {
public:
    ipv4or6_inspector_address First(Of, const selected_server& server) {
        index = 0;
        return Next(Of(), server);
    }
    ipv4or6_inspector_address Next(Of, const selected_server& server) {
        const std::span<const IPAddressUnified> slots = EntryOf(server).GatewayAddresses();
        while (index < slots.size()) {
            const IPAddressUnified& slot = slots[index++];
            if (skipEmpty && (!slot.IsValid() || IsAllZero(slot))) continue;
            return ipv4or6_inspector_address(slot);
        }
        throw NoSuchObject();
    }

private:
    std::size_t index = 0;
};

using gateway_iterator = gateway_iterator_of<true>;
using full_gateway_iterator = gateway_iterator_of<false>;

const Type<selected_server, FingerprintingChoice::notFingerprinted> selectedServerType;
const Prop selectedServer("selected server", "selected servers", &SelectedServer,
                          UnknownDependency);
const Prop name("name", "names", &NameOf, UnknownDependency);
const Prop ipAddress("ip address", "ip addresses", &IPAddressOf, UnknownDependency);
const Prop portNumber("port number", "port numbers", &PortNumberOf, UnknownDependency);
const Prop priority("priority", "priorities", &PriorityOf, UnknownDependency);
const Prop weight("weight", "weights", &WeightOf, UnknownDependency);
const Prop distance("distance", "distances", &DistanceOf, UnknownDependency);
const Prop competitionSize("competition size", "competition sizes", &CompetitionSizeOf,
                           UnknownDependency);
const Prop competitionWeight("competition weight", "competition weights", &CompetitionWeightOf,
                             UnknownDependency);
const Prop gatewayAddress("gateway address", "gateway addresses", &GatewayOf, UnknownDependency);
const IteratedPropertyOfObject<gateway_iterator, ipv4or6_inspector_address, selected_server>
    gatewayAddresses("gateway address", "gateway addresses", &gateway_iterator::First,
                     &gateway_iterator::Next, UnknownDependency);
const IteratedPropertyOfObject<full_gateway_iterator, ipv4or6_inspector_address, selected_server>
    fullGatewayAddresses("full gateway address", "full gateway addresses",
                         &full_gateway_iterator::First, &full_gateway_iterator::Next,
                         UnknownDependency);

} // namespace
