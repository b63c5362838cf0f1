// The relevance "root server": the management server at the top of the agent's deployment, its
// host name and id as the agent's registration recorded them. The value itself carries nothing
// and exists everywhere; its properties need the host's deployment interface.
#include "agent/inspectors/deployment/DeploymentSnapshot.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>
#include <string>

namespace {

struct root_server {
    static constexpr const char* inspectorTypeName = "root server";
};

root_server RootServer() {
    return {};
}

inspector_string HostName(Of, const root_server&) {
    const std::string name = DeploymentSnapshot().rootServerHostName;
    if (name.empty()) throw NoSuchObject();
    return UTF8ToInspectorString(StdToUTF8Ref(name));
}

integer RootServerID(Of, const root_server&) {
    return integer(static_cast<std::int64_t>(DeploymentSnapshot().rootServerId));
}

const Type<root_server, FingerprintingChoice::notFingerprinted> rootServerType;
const Prop rootServer("root server", "root servers", &RootServer, UnknownDependency);
const Prop hostName("host name", "host names", &HostName, UnknownDependency);
const Prop id("id", "ids", &RootServerID, UnknownDependency);

} // namespace
