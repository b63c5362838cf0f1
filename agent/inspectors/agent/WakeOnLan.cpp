// The relevance "wake on lan subnet cidr string": the subnet of the agent's wake-on-LAN set-up as
// "address/prefix length", through the host's wake-on-LAN context, which only the agent offers.
#include "relevance/engine/contexts/WakeOnLanContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"

namespace {

inspector_string SubnetCidrString() {
    const auto* context = dynamic_cast<const WakeOnLanContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    USAsciiStringOfCapacity<68> text;
    if (!context->GetCidrString(text)) throw NoSuchObject();
    const ConstData bytes = text;
    return UTF8ToInspectorString(UStringRef<UTF8>(bytes.begin(), bytes.end()));
}

const Prop cidrString("wake on lan subnet cidr string", "wake on lan subnet cidr strings",
                      &SubnetCidrString);

} // namespace
