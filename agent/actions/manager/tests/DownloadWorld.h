// The world of the download checks in the action manager's tests: the manager's world with the
// real download manager over the action folders of its storage, the download services of the
// status check, the clock and draws of the distribution step and the download phase's services
// recorded, and the options manager over fixed values.
#pragma once

#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/tests/RecordingDownloadManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/ActionDownloads.h"
#include "agent/actions/manager/DistributionPeriod.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/reports/ReportManager.h"
#include "agent/settings/options/OptionCache.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/mime/MIMEType.h"
#include "foundation/formats/url/URLPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ManagerTesting {

// The bytes "abc", their SHA-1 and a script that prefetches them.
inline constexpr const char* cContent = "abc";
inline constexpr const char* cContentSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
// The 3 after the hash is the length of cContent in bytes, so content, hash and size have to
// change together. The script is this single line with its newline.
inline const std::string cPrefetchScript = std::string("prefetch Content1.txt sha1:") +
                                           cContentSha1 + " 3 http://files.example/Content1.txt\n";
inline constexpr NumericOptionId cSizeLimitMB = 56;
inline constexpr BooleanOptionId cRetryMismatchOption = 46;

// The option cache is reached through The() and outlives a test, so TearDown puts the limit back
// to 4294967295. A failed ASSERT_TRUE leaves this helper but not the test that called it.
inline void SetSizeLimitMB(std::uint32_t limit) {
    ASSERT_TRUE(OptionCache::The().SetValueNumeric(cSizeLimitMB, limit));
}

// The clock, the draws and the offer mode of the distribution step.
struct FixedDistribution : DistributionServices {
    Instant ApparentServerDate() override { return now; }
    // Returns the same value however often it is called. The counter lets a test tell a step that
    // drew a number from one that did not.
    std::uint32_t Random32() override {
        ++draws;
        return random;
    }
    bool OfferModeV3() override { return offerModeV3; }

    // Instant takes microseconds: this is 1'700'000'000 seconds after the start of 1970. The clock
    // stands still until a test moves it.
    Instant now = Instant(1'700'000'000LL * 1'000'000);
    // The largest 32-bit value, so by default a draw lands at the top end of its range.
    std::uint32_t random = 4294967295u;
    int draws = 0;
    bool offerModeV3 = false;
};

// Every service call appends one text to `calls`, so a single comparison checks both which calls
// were made and their order across the services. Cancelling action 8 at actionsite, for instance,
// leaves "cancel:8:actionsite".
struct RecordingPhase : DownloadPhaseServices {
    void ClearFailure(std::uint64_t id, const std::string& site) override {
        calls.push_back("clear-failure:" + std::to_string(id) + ":" + site);
    }
    void Cancel(std::uint64_t id, const std::string& site) override {
        calls.push_back("cancel:" + std::to_string(id) + ":" + site);
    }
    // Records the request without touching the real PendingList, so a test must look here and not
    // at PendingList::InList. The retry interval is written in whole seconds with the rest cut
    // off: 90'500'000 microseconds for action 8 begins "pending:8:90:". Of the items just their
    // number is kept.
    void AddToPendingList(std::uint64_t id, const TimeInterval& retry,
                          const std::list<RelevantDownloadItem>& items,
                          DownloadManager::Status status) override {
        pendingItems = items.size();
        calls.push_back("pending:" + std::to_string(id) + ":" +
                        std::to_string(retry.Microseconds() / 1'000'000) + ":" +
                        std::to_string(status));
    }
    void ApplyJobSettings() override { calls.emplace_back("settings"); }
    DownloadManager::Status RequestJob(std::uint64_t, ActionData&, std::int32_t hashMode,
                                       bool prefetch,
                                       const std::list<std::uint64_t>& preCachedIds) override {
        // The call and its arguments are stored before the throw below, so a test of the failing
        // request can still check what was asked for.
        calls.emplace_back("request");
        requestHashMode = hashMode;
        requestPrefetch = prefetch;
        requestPreCached = preCachedIds;
        if (requestThrows) throw std::runtime_error("no configuration");
        return requested;
    }
    void AnnounceDownload(std::uint64_t id) override {
        calls.push_back("announce:" + std::to_string(id));
    }
    void DebugMessage(std::uint64_t id, std::string_view text) override {
        calls.push_back("debug:" + std::to_string(id) + ":" + std::string(text));
    }
    std::vector<std::string> calls;
    std::size_t pendingItems = 0;
    // Stays -1 until a job is requested.
    std::int32_t requestHashMode = -1;
    bool requestPrefetch = false;
    std::list<std::uint64_t> requestPreCached;
    DownloadManager::Status requested = DownloadManager::Downloading;
    bool requestThrows = false;
};

struct RecordingDownloadServices : ActionDownloadServices {
    // Hands back the slots as they were before the call, so that a caller can restore them with a
    // second call.
    ContextSlots PrimeEvaluationContext(ActionParameterTable* parameters, Site* site) override {
        const ContextSlots previous = slots;
        slots = {parameters, site};
        // Priming with a null table leaves this alone, so the last real table can still be checked
        // after the context has been put back.
        if (parameters != nullptr) primedWith = parameters;
        // Runs after the slots are set, so the hook already sees the new context. It is skipped
        // when a null table is primed.
        if (onPrime && parameters != nullptr) onPrime();
        return previous;
    }
    bool VerifyActionSignature(std::uint32_t index) override {
        // Recorded before the throw, so a check that fails by exception is still seen. When both
        // are set, signatureThrows wins over signatureGood.
        verified.push_back(index);
        if (signatureThrows) throw std::runtime_error("bad signature");
        return signatureGood;
    }
    bool IsPreferredRelay() override { return preferredRelay; }
    bool DynamicDownloadsCompatible() override { return dynamicCompatible; }
    bool DownloadsAvailable(std::uint64_t actionId, DownloadConfiguration&,
                            const std::list<RelevantDownloadItem>& items) override {
        asked.push_back(actionId);
        // Keeps the item count of the latest question, while `asked` keeps the ids of all of them.
        askedItems = items.size();
        return available;
    }

    ActionParameterTable* primedWith = nullptr;
    ContextSlots slots;
    std::function<void()> onPrime;
    std::vector<std::uint32_t> verified;
    std::vector<std::uint64_t> asked;
    std::size_t askedItems = 0;
    // The defaults describe an ordinary client: a good signature, no preferred relay, dynamic
    // downloads compatible and nothing available yet. A test changes just the answer it is about.
    bool signatureGood = true;
    bool signatureThrows = false;
    bool preferredRelay = false;
    bool dynamicCompatible = true;
    bool available = false;
};

// Lists one leaf action, 8, at actionsite, whose script prefetches one file. A test adjusts the
// doubles or puts a finished job on disk with JobDone, then calls Status() and looks at the fields
// and the recorded calls.
class DownloadWorld : public ManagerWorld {
protected:
    void SetUp() override {
        // Has to come first: it creates the storage folders and the site that the lines below use.
        ManagerWorld::SetUp();
        // Static because TearDown does not take these option values out again, so they have to
        // outlive the single fixture.
        static FakeOptionValues options;
        OptionsManager::InstallOptionValues(options);
        ActionDownloadServices::Install(&services);
        DistributionServices::Install(&distribution);
        DownloadPhaseServices::Install(&phase);
        ClientDownloadManager::Install(&downloads);
        // JobFolder() spells out the same folder by hand; the two must be changed together.
        downloads.SetStoragePath(StoragePath::GetGlobalLocation().Child(U8("__Download")));
        OptionsManager::The().SetMirrorDownloadUrl(
            URLPath(U8("http://relay.example:52311/downloads")));
        index = Add(cLeaf, 8);
        // Points at the entry in the manager's relevant list, which owns it. Listed gets no retry
        // limit here, so the item has no header set.
        item = &Listed(index);
        // The action's data is filled in by hand, since the content file the base class makes is
        // empty.
        data.site = site;
        data.siteName = "actionsite";
        data.siteContext = UTF8ToStd(site->SiteLocatorText());
        data.contentType =
            MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-shell"));
        data.script = cPrefetchScript;
    }
    void TearDown() override {
        // The pending list, the mirror URL and the two options are shared by the whole process.
        // Whatever a test left in them would otherwise reach the next one.
        PendingList::RemoveFromList(8);
        OptionsManager::The().SetMirrorDownloadUrl(URLPath());
        SetSizeLimitMB(4294967295u);
        OptionCache::The().SetValueBoolean(cRetryMismatchOption, true);
        ReportManager::ResetForTest();
        // The installed doubles are members of this fixture, so the pointers to them are taken out
        // before it is destroyed.
        ClientDownloadManager::Install(nullptr);
        ActionDownloadServices::Install(nullptr);
        DistributionServices::Install(nullptr);
        DownloadPhaseServices::Install(nullptr);
        ManagerWorld::TearDown();
    }

    bool Status() {
        // Passes the fixture's own fields, so a test can set `data`, `item` or the status fields
        // before the call, and can clear `item` to ask without a listed action.
        return ActionDownloadStatus({8, 0}, data, item, ready, available, status, retryMinutes, 0,
                                    false);
    }
    std::string JobFolder() const {
        return UTF8ToStd(StoragePath::GetGlobalLocation().PathRef()) + "/__Download/actionsite/8";
    }
    // The job ended: its file, and its success marker unless `marker` is false.
    void JobDone(const std::string& content, bool marker = true) {
        // Does not fail when the folder exists, so a test may call JobDone twice. The content is
        // then replaced, but a marker from the first call stays even if the second passes false.
        std::filesystem::create_directories(JobFolder());
        std::ofstream(JobFolder() + "/1", std::ios::binary) << content;
        if (marker) std::ofstream(JobFolder() + "/0", std::ios::binary) << "A";
    }

    RecordingDownloadServices services;
    FixedDistribution distribution;
    RecordingPhase phase;
    RecordingDownloadManager downloads;
    std::uint32_t index = 0;
    RelevantActionItem* item = nullptr;
    ActionData data;
    bool ready = false;
    // Distinct from services.available, which is the answer of the recorded service. This one
    // starts true and is handed to the status check.
    bool available = true;
    DownloadManager::Status status = DownloadManager::Available;
    std::uint32_t retryMinutes = 0;
};

} // namespace ManagerTesting
