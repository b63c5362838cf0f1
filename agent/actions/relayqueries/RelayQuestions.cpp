#include "agent/actions/relayqueries/RelayQuestions.h"

#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"
#include "agent/net/relaycontrol/RelayControlVocabulary.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "agent/registration/RelayRegistration.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "files/storage/TemporaryClientFiles.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"

#include <string>

AuthenticationHandler gAuthHandler;

void SetRelayQuestionProxySettings() {
    OptionsManager& options = OptionsManager::The();
    gAuthHandler.Set(StdToUTF8Ref(options.GetProxyUser()), StdToUTF8Ref(options.GetProxyPass()),
                     StdToUTF8Ref(options.GetProxyDomain()), {}, {},
                     StdToUTF8Ref(options.GetProxyServer()), options.GetProxyPort(),
                     options.GetEncryptedProxyCredInUse(), options.GetRequireTLS12(),
                     options.GetIPFamilyPreferred());
}

namespace {

void QuestionLog(std::string_view text) {
    Registration().LogEntry(text);
}

// scheme "://" host "/" registration CGI "?RequestType=" type
std::string RelayControlUrl(const URLInfo& gatherUrl, std::string_view host,
                            const UStringRef<UTF8>& type) {
    std::string url = UTF8ToStd(gatherUrl.Scheme());
    url += "://";
    url += host;
    url += "/";
    url += OptionsManager::The().PathToRegistrationRelayCGI();
    url += "?" + UTF8ToStd(cREQUESTTYPE_STRING) + "=" + UTF8ToStd(type);
    return url;
}

TransportStatus FetchOnce(const URL& url, RIDezeviHeaderHandler& handler,
                          const ClientAuthenticationCredentials& credentials) {
    const ClientAuthenticationSetter lent(gAuthHandler, credentials);
    const FileLocation target = TemporaryClientDataFileLocation(U8("rqa"));
    const FileRemover remover(target);
    unsigned long long bytes = 0;
    return Transport::GetURL(url, target, bytes, handler, gAuthHandler, nullptr, GetStop);
}

void StopOnHungSocket(const TransportStatus& status) {
    if (status.Code() == TransportStatus::StatusSocketHung)
        RegistrationManager::Control().SetStopRequest(FatalCommunicationError);
}

std::string ValueOf(const RIDezeviHeaderHandler& handler, std::size_t slot) {
    return UTF8ToStd(handler.HeaderResult(slot).Ref());
}

} // namespace

bool GetStop() {
    return RegistrationManager::Control().GetStopRequest();
}

TransportStatus GetURLTrySslFirst(const URL& url, RIDezeviHeaderHandler& handler,
                                  std::string_view callerName) {
    ClientAuthenticationCredentials credentials =
        ClientAuthentication::The().GetClientAuthenticationCredentials();
    credentials.forceHttps = true;
    credentials.authenticationRequired = false;
    credentials.checkServer = true;
    TransportStatus status = FetchOnce(url, handler, credentials);
    StopOnHungSocket(status);
    if (status.Code() == TransportStatus::StatusSSLProtocolNotSupported) {
        QuestionLog(std::string(callerName) + ": backing off from SSL, attempting in clear text");
        status = FetchOnce(url, handler, ClientAuthenticationCredentials());
        StopOnHungSocket(status);
    }
    return status;
}

bool GetRelayInfo(std::string_view host, const URLInfo& gatherUrl) {
    if (host.empty()) return false;
    const std::string url = RelayControlUrl(gatherUrl, host, cVERSION_STRING);
    RIDezeviHeaderHandler handler(
        U8("Tarnel ZELClient"), {U8("x-tarnel-ridezevi-status:"), U8("x-dravin-site-gather-url:")});
    SetRelayQuestionProxySettings();
    QuestionLog("GetRelayInfo: checking '" + url + "'");
    const TransportStatus status =
        GetURLTrySslFirst(URL(StdToUTF8Ref(url)), handler, "GetRelayInfo");
    if (!status.GetSuccess() || ValueOf(handler, 1).empty()) {
        QuestionLog("GetRelayInfo: GetURL failed");
        return false;
    }
    const std::string served = ValueOf(handler, 2);
    if (served.empty()) {
        QuestionLog("GetRelayInfo: Old Relay without control - Not Supported");
        return false;
    }
    const std::string wanted = UTF8ToStd(gatherUrl.UText());
    if (Ascii::EqualIgnoringCase(ConstData(std::string_view(served)),
                                 ConstData(std::string_view(wanted)))) {
        QuestionLog("GetRelayInfo: Valid Relay");
        return true;
    }
    QuestionLog("GetRelayInfo: Mismatched gather url");
    return false;
}

std::uint64_t GetIdOfRelay(std::string_view host, const URLInfo& gatherUrl) {
    if (host.empty()) {
        QuestionLog("GetIdOfRelay: Empty address");
        return 0;
    }
    const std::string url = RelayControlUrl(gatherUrl, host, cGETCOMPUTERID_STRING);
    RIDezeviHeaderHandler handler(U8("Tarnel ZELClient"),
                                  {U8("x-tarnel-ridezevi-getcomputerid-result:")});
    SetRelayQuestionProxySettings();
    QuestionLog("GetIdOfRelay: checking '" + url + "'");
    const TransportStatus status =
        GetURLTrySslFirst(URL(StdToUTF8Ref(url)), handler, "GetIdOfRelay");
    if (!status.GetSuccess()) {
        QuestionLog("GetIdOfRelay: GetURL failed");
        return 0;
    }
    const std::string value = ValueOf(handler, 1);
    if (value.empty()) {
        QuestionLog("GetIdOfRelay: Missing computer id header");
        return 0;
    }
    QuestionLog("GetIdOfRelay: id = " + value);
    return ConstDataToUint64(ConstData(std::string_view(value)));
}

bool IsDescendant(std::uint64_t computerId, const URLInfo& gatherUrl) {
    std::string host = "127.0.0.1";
    try {
        if (gatherUrl.HasAuthority() && gatherUrl.HasPort())
            host += ":" + std::to_string(gatherUrl.Port());
    } catch (const std::exception&) {
        // A port that does not read is left out.
    }
    const std::string url = RelayControlUrl(gatherUrl, host, cISDESCENDANT_STRING) + "&" +
                            UTF8ToStd(cCOMPUTERID_STRING) + "=" + std::to_string(computerId);
    QuestionLog("IsDescendant: checking '" + url + "'");
    RIDezeviHeaderHandler handler(U8("Tarnel ZELClient"),
                                  {U8("x-tarnel-ridezevi-isdescendant-result:")});
    SetRelayQuestionProxySettings();
    const TransportStatus status =
        GetURLTrySslFirst(URL(StdToUTF8Ref(url)), handler, "IsDescendant");
    const std::string value = ValueOf(handler, 1);
    const bool result = Ascii::EqualIgnoringCase(ConstData(std::string_view(value)),
                                                 ConstData(std::string_view("false")));
    if (!status.GetSuccess()) {
        QuestionLog("IsDescendant: GetURL failed");
        return false;
    }
    if (value.empty()) {
        QuestionLog("IsDescendant: Missing descendant header");
        return false;
    }
    QuestionLog(result ? "IsDescendant: returning true" : "IsDescendant: returning false");
    return result;
}

void InstallRelaySelectionQueries() {
    static const RelayQueries queries{
        [](std::string_view relayName, const URLInfo& url) { return GetRelayInfo(relayName, url); },
        [](std::string_view relayName, const URLInfo& url) { return GetIdOfRelay(relayName, url); },
        [](std::uint64_t id, const URLInfo& url) { return IsDescendant(id, url); },
    };
    SetRelayQueries(&queries);
}
