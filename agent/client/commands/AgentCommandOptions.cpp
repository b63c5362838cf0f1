// The command services' options: the listener, wake-on-LAN, address-family and registration
// settings of the options manager, options read or written by name through the option values,
// the relay-selection state, the relay hosts and the global option store.
#include "agent/client/commands/AgentControlCommandServices.h"

#include "agent/control/options/OptionValues.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/settings/options/OptionTables.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLInfo.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {
// The row of the option cache's table named `name` (without regard to ASCII case); none when no
// row names it.
template <class Row, std::size_t N>
std::optional<std::uint32_t> OptionRowNamed(const Row (&rows)[N], std::string_view name) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const auto same = [&lower](char a, char b) { return lower(a) == lower(b); };
    for (const Row& row : rows) {
        const std::string_view rowName(row.name);
        if (rowName.size() == name.size() &&
            std::equal(rowName.begin(), rowName.end(), name.begin(), same))
            return row.id;
    }
    return std::nullopt;
}

// The host of a relay URL as its authority names it (an IPv6 literal keeps its brackets); empty
// when the URL has no authority or cannot be read.
std::string RelayHostOf(const URL& url) {
    try {
        const URLInfo info(url);
        if (!info.HasAuthority()) return {};
        return UTF8ToStd(info.UHost());
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

bool AgentControlCommandServices::ListenEnable() {
    return OptionsManager::The().ListenEnable();
}

std::uint16_t AgentControlCommandServices::ListenPort() {
    return OptionsManager::The().ListenPort();
}

std::string AgentControlCommandServices::GetWOLNetInfo() {
    return OptionsManager::The().GetWOLNetInfo();
}

bool AgentControlCommandServices::GetWolForwardingEnabled() {
    return OptionsManager::The().GetWolForwardingEnabled();
}

std::uint32_t AgentControlCommandServices::GetWolForwardingRate() {
    return OptionsManager::The().GetWolForwardingRate();
}

bool AgentControlCommandServices::GetWolDebugLogging() {
    return OptionsManager::The().GetWolDebugLogging();
}

std::string AgentControlCommandServices::GetWolForwardingPassword() {
    return OptionsManager::The().GetWolForwardingPassword();
}

std::int32_t AgentControlCommandServices::GetIPFamilyPreferred() {
    return static_cast<std::int32_t>(OptionsManager::The().GetIPFamilyPreferred());
}

std::uint32_t AgentControlCommandServices::GetRegistrationIntervalSeconds() {
    return OptionsManager::The().GetRegistrationIntervalSeconds();
}

// A name with a row in the option cache reads that row (its default and range); any other is read
// as a client setting by name with the caller's default.
bool AgentControlCommandServices::BooleanOption(std::string_view name, bool byDefault) {
    if (const auto id = OptionRowNamed(optiontables::booleanOptionRows, name))
        return values.GetOptionValueBoolean(*id);
    return values.GetSettingValueBoolean(name, byDefault);
}

std::uint32_t AgentControlCommandServices::NumericOption(std::string_view name,
                                                         std::uint32_t byDefault) {
    if (const auto id = OptionRowNamed(optiontables::numericOptionRows, name))
        return values.GetOptionValueNumeric(*id);
    return values.GetSettingValueNumeric(name, 0, std::numeric_limits<std::uint32_t>::max(),
                                         byDefault);
}

void AgentControlCommandServices::SetOptionValueBoolean(std::string_view name, bool value) {
    if (const auto id = OptionRowNamed(optiontables::booleanOptionRows, name))
        values.SetOptionValueBoolean(*id, value);
    else
        values.SetSettingValueString(name, value ? "1" : "0");
}

std::optional<Instant> AgentControlCommandServices::GetLastRelaySelectTime() {
    Instant at;
    if (!OptionsManager::The().GetLastRelaySelectTime(at)) return std::nullopt;
    return at;
}

void AgentControlCommandServices::SetLastRelaySelectTime(Instant at) {
    OptionsManager::The().SetLastRelaySelectTime(at);
}

bool AgentControlCommandServices::IsLocalRelayOrServer() {
    return OptionsManager::The().IsLocalRelayOrServer();
}

bool AgentControlCommandServices::GetRelaySelectAutomatic() {
    return OptionsManager::The().GetRelaySelectAutomatic();
}

std::string AgentControlCommandServices::BaseRelayHost() {
    URL url;
    OptionsManager::The().GetBaseRelayUrl(url);
    return RelayHostOf(url);
}

std::string AgentControlCommandServices::PrimaryDownloadRelayHost() {
    return RelayHostOf(OptionsManager::The().PrimaryDownloadRelayUrl().URL());
}

std::string AgentControlCommandServices::SecondaryDownloadRelayHost() {
    return RelayHostOf(OptionsManager::The().SecondaryDownloadRelayUrl().URL());
}

std::string AgentControlCommandServices::GetAffiliationSeekList() {
    return OptionsManager::The().GetAffiliationSeekList();
}

std::optional<std::string> AgentControlCommandServices::GetGlobalOption(std::string_view name) {
    return values.GlobalOptions().GetString(name);
}

// As the options manager's own persisted values, a value the store refuses is not retried.
void AgentControlCommandServices::SetGlobalOption(std::string_view name, std::string_view value) {
    values.GlobalOptions().SetString(name, value);
}
