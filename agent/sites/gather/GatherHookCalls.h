// Calls of the hooks that a synchronisation takes from the agent (SiteGatherHooks), each doing
// nothing (or answering "not stopped") while its hook is not installed.
#pragma once

#include "agent/sites/gather/SiteGatherHooks.h"

#include <cstdint>
#include <string_view>

namespace GatherHookCalls {

inline bool Stopped() {
    const auto& hook = GetSiteGatherHooks().stopped;
    return hook && hook();
}
inline void StopRequest(std::uint32_t reason) {
    if (const auto& hook = GetSiteGatherHooks().stopRequest) hook(reason);
}
inline void AgentLog(std::string_view text) {
    if (const auto& hook = GetSiteGatherHooks().agentLog) hook(text);
}
inline void SiteLog(const Site& site, std::string_view text) {
    if (const auto& hook = GetSiteGatherHooks().logEntry) hook(site, text);
}
inline void DownloadLog(const Site& site, std::string_view url, const FileLocation& file, bool ok) {
    if (const auto& hook = GetSiteGatherHooks().downloadLog) hook(site, url, file, ok);
}
inline void Throttling(HeaderHandler& handler) {
    if (const auto& hook = GetSiteGatherHooks().throttling) hook(handler);
}
inline void StopIdle() {
    if (const auto& hook = GetSiteGatherHooks().stopIdle) hook();
}
inline void StartIdle() {
    if (const auto& hook = GetSiteGatherHooks().startIdle) hook();
}
inline void ReadAdviceFile(NotationHolder& holder, AdviceList& list, MessageFile& file) {
    if (const auto& hook = GetSiteGatherHooks().readAdviceFile) hook(holder, list, file);
}
inline void SetProcessingAction() {
    if (const auto& hook = GetSiteGatherHooks().setProcessingAction) hook();
}
inline void UpdateSite(Site& site) {
    if (const auto& hook = GetSiteGatherHooks().updateSite) hook(site);
}

} // namespace GatherHookCalls
