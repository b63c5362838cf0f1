// The relevance "registration server", "current relay" and "download server": what the agent
// knows of the server or relay it registers with (the server's clock as the agent believes it,
// the versions reported, the server's host and port, whether the relay chain authenticates
// clients) and when relay selection last ran. The objects themselves carry nothing; each answer
// takes a fresh snapshot of the deployment context, so every value may change at any time.
#include "agent/inspectors/deployment/DeploymentSnapshot.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/Instant.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/version/InspectorVersion.h"

#include <cstdint>
#include <string>

namespace {

struct registration_server {
    static constexpr const char* inspectorTypeName = "registration server";
};
struct current_relay {
    static constexpr const char* inspectorTypeName = "current relay";
};
struct download_server {
    static constexpr const char* inspectorTypeName = "download server";
};

// Microseconds since 1970 as a moment; none for 0.
moment TimeOf(std::int64_t microseconds) {
    if (microseconds == 0) throw NoSuchObject();
    return AsMoment(Instant(microseconds));
}

inspector_version VersionOf(const std::string& text) {
    if (text.empty()) throw NoSuchObject();
    return AsVersion(UTF8ToInspectorString(StdToUTF8Ref(text)));
}

inspector_string NameOf(const std::string& text) {
    if (text.empty()) throw NoSuchObject();
    return UTF8ToInspectorString(StdToUTF8Ref(text));
}

registration_server RegistrationServer_of_world() {
    return {};
}
current_relay CurrentRelay_of_world() {
    return {};
}
download_server DownloadServer_of_world() {
    return {};
}

moment ApparentServerTime_of_world() {
    return TimeOf(DeploymentSnapshot().apparentServerDate);
}
moment Now_of(Of, const registration_server&) {
    return ApparentServerTime_of_world();
}
moment LastRelaySelectTime_of_world() {
    return TimeOf(DeploymentSnapshot().lastRelaySelectTime);
}
inspector_version Version_of(Of, const registration_server&) {
    return VersionOf(DeploymentSnapshot().registrationServerVersion);
}
inspector_string Name_of(Of, const registration_server&) {
    return NameOf(DeploymentSnapshot().registrationServerName);
}
inspector_version RelayVersion_of(Of, const current_relay&) {
    return VersionOf(DeploymentSnapshot().relayVersion);
}
boolean RelayAuthenticating_of(Of, const current_relay&) {
    return boolean(DeploymentSnapshot().relayUsingAuthentication);
}
inspector_string DownloadName_of(Of, const download_server&) {
    return NameOf(DeploymentSnapshot().downloadServerName);
}

const Type<registration_server, FingerprintingChoice::notFingerprinted> registrationServerType;
const Type<current_relay, FingerprintingChoice::notFingerprinted> currentRelayType;
const Type<download_server, FingerprintingChoice::notFingerprinted> downloadServerType;
const Prop registrationServer("registration server", "registration servers",
                              &RegistrationServer_of_world, UnknownDependency);
const Prop apparentTime("apparent registration server time", "apparent registration server times",
                        &ApparentServerTime_of_world, UnknownDependency);
const Prop lastRelaySelectTime("last relay select time", "last relay select times",
                               &LastRelaySelectTime_of_world, UnknownDependency);
const Prop now("now", "nows", &Now_of, UnknownDependency);
const Prop serverVersion("version", "versions", &Version_of, UnknownDependency);
const Prop serverName("name", "names", &Name_of, UnknownDependency);
const Prop currentRelay("current relay", "current relays", &CurrentRelay_of_world,
                        UnknownDependency);
const Prop relayVersion("version", "versions", &RelayVersion_of, UnknownDependency);
const Prop authenticating("authenticating", "authenticatings", &RelayAuthenticating_of,
                          UnknownDependency);
const Prop downloadServer("download server", "download servers", &DownloadServer_of_world,
                          UnknownDependency);
const Prop downloadName("name", "names", &DownloadName_of, UnknownDependency);

} // namespace
