#include "agent/actions/relayqueries/DownloadsAvailable.h"

#include "agent/actions/relayqueries/DownloadsAvailableLog.h"
#include "agent/actions/relayqueries/RelayQuestions.h"
#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "files/storage/TemporaryClientFiles.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/UnixFileInfo.h"

#include <string>

namespace {

void AvailabilityLog(std::string_view text) {
    Registration().LogEntry(text);
}

bool Unregistered(std::uint64_t actionId) {
    if (!RegistrationManager::Control().IsUnregistered()) return false;
    AvailabilityDownloadDebug("client is unregistered", actionId);
    return true;
}

bool DirectRecovery(const DownloadConfiguration& configuration) {
    return OptionsManager::The().GetDownloadDirectRecovery() && configuration.recoveryLimit > 0;
}

} // namespace

bool DownloadsAvailable(std::uint64_t actionId, const URL& relayUrl,
                        DownloadManager::Status& status) {
    const std::string relay = UTF8ToStd(relayUrl.UText());
    if (relay.empty()) return false;
    const std::string id = std::to_string(actionId);
    const std::string url = relay + "/" + id + "/0";
    RIDezeviHeaderHandler handler(U8("Tarnel ZELClient"), {U8("x-tarnel-ridezevi-status:")});
    SetRelayQuestionProxySettings();
    AvailabilityLog("DownloadsAvailable: checking for '" + url + "'");
    unsigned long long bytes = 0;
    TransportStatus transport;
    {
        const FileLocation answer = TemporaryClientDataFileLocation(U8("itc"));
        const FileRemover remover(answer);
        {
            const ClientAuthenticationSetter lent(
                gAuthHandler, ClientAuthentication::The().GetClientAuthenticationCredentials());
            transport = Transport::GetURL(URL(StdToUTF8Ref(url)), answer, bytes, handler,
                                          gAuthHandler, nullptr, GetStop);
        }
        if (transport.Code() == TransportStatus::StatusSocketHung)
            RegistrationManager::Control().SetStopRequest(FatalCommunicationError);
        if (bytes == 0) {
            UnixPlatform::UnixFileInfo info;
            try {
                if (info.Set(answer) == 0) bytes = info.Size();
            } catch (...) {
            }
        }
    }
    if (transport.GetSuccess() && bytes == 1) {
        AvailabilityActionDebug(actionId, "DownloadAvailable(true)");
        AvailabilityLog("DownloadsAvailable: true (action id " + id + ")");
        return true;
    }
    std::string message = "DownloadsAvailable: false (action id " + id + ")";
    if (transport.HasHttpStatus() && transport.HttpStatus() == 507) {
        status = DownloadManager::RelayNoSpace;
        message += "; no space in the relay active downloads folder";
    }
    AvailabilityLog(message);
    AvailabilityActionDebug(actionId, "DownloadAvailable(false)");
    return false;
}

bool AllUrlCanDownloadDirect(std::uint64_t actionId, DownloadConfiguration& configuration,
                             const std::list<RelevantDownloadItem>& items) {
    const bool subnetOk = CheckDownloadDirectSubnetList(actionId);
    configuration.directSubnetOk = subnetOk;
    if (!subnetOk || items.empty()) return false;
    for (const RelevantDownloadItem& item : items)
        if (!configuration.IsDownloadDirect(item.url)) return false;
    AvailabilityDownloadDebug("All Url can DownloadDirect", actionId);
    return true;
}

bool ChooseDownloadSources(std::uint64_t actionId, DownloadConfiguration& configuration,
                           const std::list<RelevantDownloadItem>& items,
                           RelayDownloadsCheck& check) {
    OptionsManager& options = OptionsManager::The();
    if (AllUrlCanDownloadDirect(actionId, configuration, items)) {
        AvailabilityDownloadDebug("DownloadDirect enabled", actionId);
        configuration.SetMirrorUrl(URL(), 0);
        if (!DirectRecovery(configuration)) return true;
        AvailabilityDownloadDebug("DownloadDirectRecovery enabled", actionId);
        if (Unregistered(actionId)) return false;
        const URL request = check.RequestUrl();
        if (request.UText().IsEmpty() || !check.Holds(request)) return false;
        AvailabilityDownloadDebug("files available on relay for recovery", actionId);
        configuration.SetRecoveryUrl(check.FileUrl(), actionId);
        return true;
    }
    if (!Unregistered(actionId)) {
        const URL request = check.RequestUrl();
        if (!request.UText().IsEmpty()) {
            if (!check.Holds(request)) return false;
            AvailabilityDownloadDebug("files available on relay", actionId);
            const URL files = check.FileUrl();
            configuration.SetMirrorUrl(files, actionId);
            if (DirectRecovery(configuration)) {
                AvailabilityDownloadDebug("DownloadDirectRecovery enabled", actionId);
                configuration.SetRecoveryUrl(files, actionId);
            }
            return true;
        }
    }
    if (!options.GetDownloadDirectOnFail()) return false;
    AvailabilityDownloadDebug("DownloadDirectOnFail enabled", actionId);
    configuration.downloadDirectEnabled = true;
    configuration.SetMirrorUrl(URL(), 0);
    if (options.GetDownloadDirectRecovery()) {
        AvailabilityDownloadDebug("DownloadDirectRecovery enabled", actionId);
        configuration.recoveryLimit = options.GetDownloadRetryLimit();
    }
    return true;
}

namespace {

// The whole-action question, asked and fetched at the relay's download folder.
class WholeActionCheck final : public RelayDownloadsCheck {
public:
    WholeActionCheck(std::uint64_t actionId, DownloadManager::Status& status)
        : actionId_(actionId), status_(status) {}
    URL RequestUrl() override {
        URL relay;
        OptionsManager::The().BuildLocalDownloadRelayUrl(relay);
        return relay;
    }
    URL FileUrl() override { return RequestUrl(); }
    bool Holds(const URL& requestUrl) override {
        return DownloadsAvailable(actionId_, requestUrl, status_);
    }

private:
    std::uint64_t actionId_;
    DownloadManager::Status& status_;
};

} // namespace

bool DownloadsAvailable(std::uint64_t actionId, DownloadConfiguration& configuration,
                        const std::list<RelevantDownloadItem>& items,
                        DownloadManager::Status& status) {
    WholeActionCheck check(actionId, status);
    return ChooseDownloadSources(actionId, configuration, items, check);
}
