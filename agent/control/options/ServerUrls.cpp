// The options manager's server and relay URLs: how the agent is placed (on the root server's
// machine, behind a relay on its own machine, or under a parent relay), the action site's scheme,
// port and authority, the relay that controls the agent, and the URLs built from them; plus the
// relay lists and relay URLs kept in the option cache, which carry the effective date of the
// automatic relay-selection setting when written.
#include "agent/control/options/OptionsManager.h"

#include "agent/control/options/OptionTexts.h"

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/io/net/IPAddressUnified.h"

using OptionTexts::Ref;
using OptionTexts::SystemPath;
using OptionTexts::Text;

namespace {

constexpr StringOptionId cPathToDownloadRelayUrl = 6;
constexpr StringOptionId cPathToReportRelayCGI = 7;
constexpr StringOptionId cPathToRegistrationRelayCGI = 8;
constexpr StringOptionId cPathToGatherRelayCGI = 9;
constexpr StringOptionId cRelayServer1 = 13;
constexpr StringOptionId cRelayServer2 = 15;
constexpr StringOptionId cTertiaryRelayList = 17;
constexpr StringOptionId cTertiaryRelayListByAddr = 18;
constexpr StringOptionId cFailoverRelay = 19;
constexpr StringOptionId cFailoverRelayByAddr = 20;
constexpr StringOptionId cFailoverRelayList = 21;
constexpr StringOptionId cQuarantineModeRelayList = 22;
constexpr BooleanOptionId cRelaySelectAutomatic = 27;
constexpr const char* cRelaySelectAutomaticName = "__RelaySelect_Automatic";

// The setting names of the relay options whose writes carry the automatic selection's date.
const char* DatedSettingName(StringOptionId id) {
    switch (id) {
    case cRelayServer1:
        return "__RelayServer1";
    case cRelayServer2:
        return "__RelayServer2";
    case cTertiaryRelayList:
        return "_ZELClient_RelaySelect_TertiaryRelayList";
    default:
        return "_ZELClient_RelaySelect_TertiaryRelayListByAddr";
    }
}

URL UrlOf(const std::string& text) {
    return URL(Ref(text));
}

// The site URL as one query value: every byte that would end the value or the query, or that a
// URL cannot hold, is percent-encoded; the URL's own separators and escapes stay.
std::string QueryValue(const URLPath& siteUrl) {
    static const ByteSet kept = ByteSet::Range(0x21, 0x7E) - ByteSet::Of("#&+");
    return PercentEncode(ConstData(siteUrl.begin(), siteUrl.end()), kept);
}

} // namespace

std::string OptionsManager::Owned(const URLPath& path) {
    return Text(path.UText());
}

URLPath OptionsManager::View(const std::string& text) {
    return URLPath(Ref(text));
}

void OptionsManager::SetConfigurationRoot() {
    rootServer = true;
    controlViaLocal = true;
    relaySelectAddrPort.clear();
    SetPrimaryDownloadRelayUrl(URLPath());
    SetSecondaryDownloadRelayUrl(URLPath());
}

void OptionsManager::SetConfiguration(bool viaLocal, const URLPath& addrPort) {
    rootServer = false;
    controlViaLocal = viaLocal;
    relaySelectAddrPort = Owned(addrPort);
    if (!values.GetOptionValueBoolean(cRelaySelectAutomatic)) return;
    const std::string primary =
        actionSiteScheme + "://" + relaySelectAddrPort + "/" + PathToDownloadRelayUrl();
    SetPrimaryDownloadRelayUrl(View(primary));
    SetSecondaryDownloadRelayUrl(URLPath());
}

void OptionsManager::SetConfigurationMain(bool viaLocal) {
    const std::string addrPort = actionSiteAddrPort;
    SetConfiguration(viaLocal, View(addrPort));
}

void OptionsManager::SetActionSiteInfo(const URL& url) {
    const URLInfo info(url);
    if (info.HasScheme()) actionSiteScheme = Text(info.Scheme());
    if (info.HasPort()) {
        try {
            actionSitePort = std::to_string(info.Port());
        } catch (const DebuggableException&) {
            // A port that is no number leaves the old one.
        }
    }
    actionSiteAddrPort = info.HasAuthority() ? Text(info.Authority().UText()) : std::string();
}

void OptionsManager::SetRelayControlServer(std::string_view server) {
    if (!server.empty()) values.RelaySelectMessage("Setting control server", server);
    relayControlServer = std::string(server);
    if (!relayControlServer.empty() && relayControlServer.back() != '/') relayControlServer += '/';
}

std::string OptionsManager::LocalBase() const {
    std::string base =
        actionSiteScheme + "://" +
        Text(IPAddressUnified::LocalLoopbackPreferredFamilyString(GetIPFamilyPreferred(), true));
    if (!actionSitePort.empty()) base += ":" + actionSitePort;
    return base;
}

void OptionsManager::GetRegistrationUrl(URL& out) {
    std::string url;
    if (rootServer) {
        url = LocalBase() + "/" + PathToRegistrationRelayCGI();
        values.RelaySelectMessage("Attempting to register via local root.", "");
        values.SetSettingValueString("__Relay_Control_Server1", "");
        values.SetSettingValueString("__Relay_Control_Server2", "");
    } else {
        const std::string parent = actionSiteScheme + "://" + relaySelectAddrPort;
        values.SetSettingValueString("__Relay_Control_Server1", parent);
        values.SetSettingValueString("__Relay_Control_Server2", "");
        if (controlViaLocal) {
            url = LocalBase() + "/" + PathToRegistrationRelayCGI();
            values.RelaySelectMessage("Attempting to register via local relay to potential parent.",
                                      parent);
        } else {
            url = parent + "/" + PathToRegistrationRelayCGI();
            values.RelaySelectMessage("Attempting to register with parent.", url);
        }
    }
    lastAttemptedRegisterUrl = url;
    out = UrlOf(url);
}

void OptionsManager::GetLastAttemptedRegistrationUrl(URL& out) const {
    out = UrlOf(lastAttemptedRegisterUrl);
}

void OptionsManager::GetBaseRelayUrl(URL& out) {
    if (IsLocalRelayOrServer())
        out = UrlOf(LocalBase() + "/");
    else
        out = UrlOf(actionSiteScheme + "://" + relaySelectAddrPort + "/");
}

std::string OptionsManager::ControlledOrMasthead(const std::string& program,
                                                 const std::string& masthead) {
    if (relayControlServer.empty()) return masthead;
    return actionSiteScheme + "://" + relayControlServer + program;
}

void OptionsManager::BuildReportUrl(URL& out) {
    out = UrlOf(ControlledOrMasthead(PathToReportRelayCGI(), reportUrl));
}

void OptionsManager::BuildRegistrationUrl(URL& out) {
    out = UrlOf(ControlledOrMasthead(PathToRegistrationRelayCGI(), registrationUrl));
}

void OptionsManager::BuildGatherUrl(bool, const URLPath& siteUrl, URL& out) {
    const std::string program = ControlledOrMasthead(PathToGatherRelayCGI(), mirrorGatherUrl);
    out = program.empty() ? URL(siteUrl.UText()) : UrlOf(program + "?url=" + QueryValue(siteUrl));
}

void OptionsManager::BuildUploadParentRelay(URL& out) {
    std::string url = actionSiteScheme + "://" +
                      (relayControlServer.empty() ? actionSiteAddrPort : relayControlServer);
    if (url.back() == '/') url.pop_back();
    out = UrlOf(url);
}

void OptionsManager::BuildLocalDownloadRelayUrl(URL& out) {
    const std::string base =
        controlViaLocal ? LocalBase() : actionSiteScheme + "://" + relaySelectAddrPort;
    out = UrlOf(base + "/" + PathToDownloadRelayUrl());
}

void OptionsManager::BuildDynamicDownloadFileUrl(URL& out) {
    BuildLocalDownloadRelayUrl(out);
}

void OptionsManager::BuildDynamicDownloadRequestUrl(URL& out) {
    const std::string base =
        controlViaLocal ? LocalBase() : actionSiteScheme + "://" + relaySelectAddrPort;
    out = UrlOf(base + "/DownloadRequest");
}

void OptionsManager::BuildManualRelayUrl(std::string_view host, URL& out) {
    std::string url = actionSiteScheme + "://" + std::string(host);
    if (!actionSitePort.empty()) url += ":" + actionSitePort;
    out = UrlOf(url + "/" + PathToDownloadRelayUrl() + "/");
}

const std::string& OptionsManager::RefreshedOption(StringOptionId id, std::string& kept) {
    std::string fresh = values.GetOptionValueString(id);
    if (fresh != kept) kept = std::move(fresh);
    return kept;
}

const std::string& OptionsManager::PathToDownloadRelayUrl() {
    return RefreshedOption(cPathToDownloadRelayUrl, pathToDownloadRelayUrl);
}
const std::string& OptionsManager::PathToReportRelayCGI() {
    return RefreshedOption(cPathToReportRelayCGI, pathToReportRelayCGI);
}
const std::string& OptionsManager::PathToRegistrationRelayCGI() {
    return RefreshedOption(cPathToRegistrationRelayCGI, pathToRegistrationRelayCGI);
}
const std::string& OptionsManager::PathToGatherRelayCGI() {
    return RefreshedOption(cPathToGatherRelayCGI, pathToGatherRelayCGI);
}
URLPath OptionsManager::PrimaryDownloadRelayUrl() {
    return View(RefreshedOption(cRelayServer1, primaryDownloadRelayUrl));
}
URLPath OptionsManager::SecondaryDownloadRelayUrl() {
    return View(RefreshedOption(cRelayServer2, secondaryDownloadRelayUrl));
}
URLPath OptionsManager::FailoverRelayUrl() {
    return View(RefreshedOption(cFailoverRelay, failoverRelayUrl));
}
URLPath OptionsManager::FailoverRelayUrlByAddr() {
    return View(RefreshedOption(cFailoverRelayByAddr, failoverRelayUrlByAddr));
}
const std::string& OptionsManager::ManualRelayList() {
    return RefreshedOption(cTertiaryRelayList, manualRelayList);
}
const std::string& OptionsManager::ManualRelayListByAddr() {
    return RefreshedOption(cTertiaryRelayListByAddr, manualRelayListByAddr);
}
const std::string& OptionsManager::FailoverRelayList() {
    return RefreshedOption(cFailoverRelayList, failoverRelayList);
}
const std::string& OptionsManager::QuarantineModeRelayList() {
    return RefreshedOption(cQuarantineModeRelayList, quarantineModeRelayList);
}

void OptionsManager::WriteRelayOption(StringOptionId id, std::string& kept, std::string_view value,
                                      bool carryDate) {
    if (carryDate) {
        if (const auto date = values.GetSettingDateString(cRelaySelectAutomaticName))
            values.SetSettingDateString(DatedSettingName(id), *date);
    }
    kept = std::string(value);
    values.SetOptionValueString(id, kept);
}

void OptionsManager::SetPrimaryDownloadRelayUrl(const URLPath& url) {
    WriteRelayOption(cRelayServer1, primaryDownloadRelayUrl, Owned(url), true);
}
void OptionsManager::SetSecondaryDownloadRelayUrl(const URLPath& url) {
    WriteRelayOption(cRelayServer2, secondaryDownloadRelayUrl, Owned(url), true);
}
void OptionsManager::SetManualRelayList(std::string_view list) {
    WriteRelayOption(cTertiaryRelayList, manualRelayList, list, true);
}
void OptionsManager::SetManualRelayListByAddr(std::string_view list) {
    WriteRelayOption(cTertiaryRelayListByAddr, manualRelayListByAddr, list, true);
}
void OptionsManager::SetFailoverRelayUrl(const URLPath& url) {
    WriteRelayOption(cFailoverRelay, failoverRelayUrl, Owned(url), false);
}
void OptionsManager::SetFailoverRelayUrlByAddr(const URLPath& url) {
    WriteRelayOption(cFailoverRelayByAddr, failoverRelayUrlByAddr, Owned(url), false);
}
void OptionsManager::SetFailoverRelayList(std::string_view list) {
    WriteRelayOption(cFailoverRelayList, failoverRelayList, list, false);
}
void OptionsManager::SetQuarantineModeRelayList(std::string_view list) {
    WriteRelayOption(cQuarantineModeRelayList, quarantineModeRelayList, list, false);
}

const URL& OptionsManager::GetTechSupportSite() {
    // Plain HTTP on purpose: the page is public and the agent may lack the server's CA.
    if (!techSupportSite)
        techSupportSite = URL(U8("http://support.zelclient.example/cgi-bin/tngather/zelsupport"));
    return *techSupportSite;
}
