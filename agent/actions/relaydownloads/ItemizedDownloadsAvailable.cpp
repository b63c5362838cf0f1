// The item-by-item downloads-available check and the choice of an action's download sources
// around it.
#include "agent/actions/relaydownloads/ItemizedDownloadsAvailable.h"

#include "agent/actions/relaydownloads/DownloadRequest.h"
#include "agent/actions/relayqueries/DownloadsAvailable.h"
#include "agent/control/StopInterruptor.h"
#include "agent/control/log/EMsg.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "files/storage/TemporaryClientFiles.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashValueMakers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr TimeInterval requestTimeout = TimeInterval(60LL * 1'000'000);

// The item's digest, when it names one.
NullOr<OpenSSLHashValue> HashOf(const RelevantDownloadItem& item) {
    if (item.hashAlgorithm.empty() || item.hashValue.empty() || item.hashValue == "null") return {};
    return MakeOpenSSLHashValueFromHex(StdToUTF8Ref(item.hashValue),
                                       StdToUTF8Ref(item.hashAlgorithm));
}

DownloadRequestTarget TargetOf(ActionID actionId, const RelevantDownloadItem& item) {
    std::vector<OpenSSLHashValue> hashes;
    if (const NullOr<OpenSSLHashValue> hash = HashOf(item); !hash.IsNull()) hashes.push_back(*hash);
    const NullOr<std::uint32_t> index =
        item.byOrdinal ? NullOr<std::uint32_t>(item.ordinal) : NullOr<std::uint32_t>();
    return DownloadRequestTarget(actionId, index, hashes, item.size, URL(StdToUTF8Ref(item.url)));
}

// An available answer names the item: by its ordinal when it has one, else by its digest. Each
// item is counted by its own answer, so an answer repeated for one file never stands for another.
bool Held(const RelevantDownloadItem& item, const std::vector<DownloadResponse>& available) {
    if (item.byOrdinal)
        return std::any_of(available.begin(), available.end(), [&](const DownloadResponse& r) {
            return !r.ordinal.IsNull() && *r.ordinal == item.ordinal;
        });
    const NullOr<OpenSSLHashValue> hash = HashOf(item);
    if (hash.IsNull()) return false;
    return std::any_of(available.begin(), available.end(), [&](const DownloadResponse& r) {
        return !r.hash.IsNull() && *r.hash == *hash;
    });
}

std::vector<DownloadResponse> AskRelay(const URL& url,
                                       const std::vector<DownloadRequestTarget>& targets) {
    const FileLocation request = TemporaryClientDataFileLocation(U8("ida"));
    const FileRemover removeRequest(request);
    const FileLocation response = TemporaryClientDataFileLocation(U8("ida"));
    const FileRemover removeResponse(response);
    OptionsManager& options = OptionsManager::The();
    const StopInterruptor interruptor(RegistrationManager::Control());
    return UpstreamDownloadRequest(
        targets, request, response, interruptor, url, requestTimeout,
        StdToUTF8Ref(options.GetProxyUser()), StdToUTF8Ref(options.GetProxyPass()),
        StdToUTF8Ref(options.GetProxyDomain()), StdToUTF8Ref(options.GetProxyServer()),
        options.GetProxyPort(), options.GetEncryptedProxyCredInUse(), options.GetRequireTLS12(),
        options.GetIPFamilyPreferred(),
        ClientAuthentication::The().GetClientAuthenticationCredentials());
}

// The item-by-item question, asked at the relay's download request URL; the files come from its
// dynamic download folder.
class ItemizedCheck final : public RelayDownloadsCheck {
public:
    ItemizedCheck(unsigned long long actionId, std::list<RelevantDownloadItem>& items,
                  DownloadManager::Status& status)
        : actionId_(actionId), items_(items), status_(status) {}
    URL RequestUrl() override {
        URL url;
        OptionsManager::The().BuildDynamicDownloadRequestUrl(url);
        return url;
    }
    URL FileUrl() override {
        URL url;
        OptionsManager::The().BuildDynamicDownloadFileUrl(url);
        return url;
    }
    bool Holds(const URL& requestUrl) override {
        return ItemizedDownloadsAvailable(actionId_, requestUrl, items_, status_);
    }

private:
    unsigned long long actionId_;
    std::list<RelevantDownloadItem>& items_;
    DownloadManager::Status& status_;
};

} // namespace

bool ItemizedDownloadsAvailable(unsigned long long actionId, DownloadConfiguration& config,
                                std::list<RelevantDownloadItem>& items,
                                DownloadManager::Status& status) {
    ItemizedCheck check(actionId, items, status);
    return ChooseDownloadSources(actionId, config, items, check);
}

bool ItemizedDownloadsAvailable(const unsigned long long actionId, const URL& url,
                                std::list<RelevantDownloadItem>& items,
                                DownloadManager::Status& status) {
    const std::string id = std::to_string(actionId);
    std::vector<DownloadRequestTarget> targets;
    for (const RelevantDownloadItem& item : items)
        targets.push_back(TargetOf(static_cast<ActionID>(actionId), item));
    std::vector<DownloadResponse> available;
    for (const DownloadResponse& response : AskRelay(url, targets)) {
        if (response.status == DownloadResponse::Available)
            available.push_back(response);
        else if (response.status == DownloadResponse::ActiveDownloadsNoSpace)
            status = DownloadManager::RelayNoSpace;
    }
    const bool all = std::all_of(items.begin(), items.end(),
                                 [&](const RelevantDownloadItem& i) { return Held(i, available); });
    if (all) {
        Registration().LogEntry("ItemizedDownloadsAvailable: true (action id " + id + ")");
        return true;
    }
    if (!available.empty())
        items.remove_if([&](const RelevantDownloadItem& i) { return Held(i, available); });
    std::string entry = "ItemizedDownloadsAvailable: false (action id " + id + ")";
    if (status == DownloadManager::RelayNoSpace)
        entry += "; no space in the relay active downloads folder";
    Registration().LogEntry(entry);
    if (EMsg::GetLogDetail() >= 1000)
        for (const DownloadRequestTarget& target : targets)
            VerboseMessage("ItemizedDownloadsAvailable: " + DownloadRequestTargetToText(target));
    return false;
}
