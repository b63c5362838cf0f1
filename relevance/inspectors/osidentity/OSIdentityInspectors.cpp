// The operating system's "uuid" (the UUID of the zone this process runs in) and the world's
// "dns name", which the evaluating program's network context looks up.
#include "relevance/inspectors/osidentity/OSIdentity.h"

#include "relevance/engine/contexts/InspectorNetworkContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/inspectors/identity/Uuid.h"
#include "relevance/inspectors/solaris/zones/ZoneInspectors.h"
#include "relevance/inspectors/system/OperatingSystem.h"

#include <unistd.h>

#include <cstring>
#include <string>

uuid Uuid_of(Of, const operating_system&) {
    const solaris_zone zone = ZoneOfProcPid(static_cast<long>(::getpid()));
    try {
        return StringAsUuid(AsInspectorStringFromLocal(zone.getUUID()));
    } catch (...) {
        throw NoSuchObject();
    }
}

namespace {

char* BufAllocator(unsigned long size) {
    return static_cast<char*>(Allocate_Inspector_Memory(static_cast<std::uint32_t>(size)));
}

inspector_string DnsDomainName_of_world() {
    const auto* network =
        dynamic_cast<const InspectorNetworkContext*>(Get_Generic_Inspector_Context());
    if (network == nullptr) throw NoInspectorContext();
    if (network->GetDnsName == nullptr) throw InspectorNetworkContextError();
    char* name = nullptr;
    if (!network->GetDnsName(&name, &BufAllocator, false) || name == nullptr) throw NoSuchObject();
    return AsInspectorStringFromLocal(std::string(name, std::strlen(name)));
}

const Prop osUuid("uuid", "uuids", &Uuid_of, DependsOnlyOnParameters);
const Prop dnsName("dns name", "dns names", &DnsDomainName_of_world, DependsOnlyOnParameters);

} // namespace
