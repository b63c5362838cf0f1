// The relevance "version of client": the agent's own version, the "Version" entry of its version
// table as the host application's module gives it, read as a version.
#include "files/inspectors/client/Client.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/inspectors/system/ModuleInspectors.h"
#include "relevance/types/version/InspectorVersion.h"

namespace {

inspector_version Version_of_client(Of, const client&) {
    const inspector_library host = Module(UTF8String("HostApplication"));
    return AsVersion(VersionString(UTF8String("Version"), Of{}, host));
}

const Prop version("version", "versions", &Version_of_client, DependsOnlyOnParameters);

} // namespace
