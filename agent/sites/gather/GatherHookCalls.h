// Calls of the hooks that a synchronisation takes from the agent (SiteGatherHooks); each raises
// MissingSiteGatherHook when its hook is not installed.
#pragma once

#include "agent/sites/gather/SiteGatherHooks.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace GatherHookCalls {

// The hook named `name`, installed; raises MissingSiteGatherHook otherwise.
template <class Hook>
const Hook& Required(const Hook& hook, const char* name) {
    if (!hook) throw MissingSiteGatherHook(name);
    return hook;
}

inline bool Stopped() {
    return Required(GetSiteGatherHooks().stopped, "stopped")();
}
inline void StopRequest(std::uint32_t reason) {
    Required(GetSiteGatherHooks().stopRequest, "stopRequest")(reason);
}
inline void AgentLog(std::string_view text) {
    Required(GetSiteGatherHooks().agentLog, "agentLog")(text);
}
inline void SiteLog(const Site& site, std::string_view text) {
    Required(GetSiteGatherHooks().logEntry, "logEntry")(site, text);
}
inline void DownloadLog(const Site& site, std::string_view url, const FileLocation& file, bool ok) {
    Required(GetSiteGatherHooks().downloadLog, "downloadLog")(site, url, file, ok);
}
inline void Throttling(HeaderHandler& handler) {
    Required(GetSiteGatherHooks().throttling, "throttling")(handler);
}
inline void StopIdle() {
    Required(GetSiteGatherHooks().stopIdle, "stopIdle")();
}
inline void StartIdle() {
    Required(GetSiteGatherHooks().startIdle, "startIdle")();
}
inline void ReadAdviceFile(NotationHolder& holder, AdviceList& list, MessageFile& file) {
    Required(GetSiteGatherHooks().readAdviceFile, "readAdviceFile")(holder, list, file);
}
inline void SetProcessingAction() {
    Required(GetSiteGatherHooks().setProcessingAction, "setProcessingAction")();
}
inline void UpdateSite(Site& site) {
    Required(GetSiteGatherHooks().updateSite, "updateSite")(site);
}

} // namespace GatherHookCalls
