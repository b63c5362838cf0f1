// Site synchronisation against the loopback relay and its generated deployment: the master action
// site goes from version 1 to 2 by each way the relay can offer (unchanged, full archive,
// difference archive, single files), and fails as it must when the relay or the list is at
// fault, leaving the site as it was. Mutation tests flip the bytes of the full archive and of the
// masthead. Under the C and C.UTF-8 locales.
#include "agent/sites/gather/Gather.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/gather/tests/GatherFixture.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/base64/Base64.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "testing/LoopbackRelay.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Testing::LoopbackRelay;
using Testing::LoopbackRelayOptions;
using Testing::RelayRequest;

std::string Text(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

std::string PathOf(const FileLocation& location) {
    return Text(location.GetDisplayPath().Ref());
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every regular file below `folder` with its bytes, by path relative to it.
std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path().string());
    }
    return files;
}

// Only what lies outside the stage folder and the new list, which a failed synchronisation keeps
// for the next try.
std::map<std::string, std::string> Kept(std::map<std::string, std::string> files) {
    std::erase_if(files, [](const auto& file) {
        const std::string& path = file.first;
        return path.find("/Get/") != std::string::npos || path.rfind("Get/", 0) == 0 ||
               path.ends_with("FileLNew");
    });
    return files;
}

// The debug lines of the running test.
std::vector<std::string>* theDebugLines = nullptr;

void RecordDebugLine(std::string_view text) {
    if (theDebugLines) theDebugLines->emplace_back(text);
}

// An advice list that records the files whose messages it was asked to drop.
class RecordingAdviceList final : public AdviceList {
public:
    std::uint32_t Count() const override { return 0; }
    MessageLocation& operator[](std::uint32_t) override { throw AdviceListBadIndex(); }
    bool IsLeafOrGroupLeader(const MessageLocation&, std::uint32_t) override { return false; }
    void Problematic(MessageFile& file, bool) override {
        dropped.push_back(Text(file.Location().Name().NameURef()));
    }
    void FlushDirty(const MessageFileOwner&) override {}
    std::vector<std::string> dropped;
};

// What the services heard.
struct Heard {
    std::vector<std::string> agentLog, siteLog, debugLog, downloads;
    std::vector<std::uint32_t> stopRequests;
    std::vector<std::string> merged;
    int processingCalls = 0;

    bool Has(const std::vector<std::string>& lines, const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != npos; });
    }
    static constexpr std::size_t npos = std::string::npos;
};

class GatherSyncTest : public testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() { relay_ = new LoopbackRelay(); }
    static void TearDownTestSuite() {
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
        delete relay_;
        relay_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage_.Path())));
        ::mkdir(PathOf(StoragePath::GetDataLocation()).c_str(), 0700);
        AdviceList::Install(&advice_);
        AllowableHashAlgorithms::PushDefaultAllowed(hashes_);
        InstallServices();
        theDebugLines = &heard_.debugLog;
        InstallDebugMessageSink(&RecordDebugLine);
        ResetRelay(*relay_);
    }
    void TearDown() override {
        SetSiteGatherHooks(GatherTesting::QuietHooks());
        Gather::SetTransferSeamForTests({});
        InstallDebugMessageSink(nullptr);
        theDebugLines = nullptr;
        Site::DestroyAll();
        AdviceList::Install(nullptr);
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoragePath::Reset();
        X509RevocationStore::The().Clear();
        ResetRelay(*relay_);
    }

    static void ResetRelay(LoopbackRelay& relay) {
        relay.ClearFaults();
        relay.Control(
            "set",
            {{"announce", "fullsite,diff,local"}, {"fullsite-size", ""}, {"server-date", ""}});
        relay.SetSiteVersion("actionsite", 2);
    }

    void InstallServices() {
        SiteGatherHooks services = GatherTesting::QuietHooks();
        services.agentLog = [this](std::string_view text) { heard_.agentLog.emplace_back(text); };
        services.logEntry = [this](const Site&, std::string_view text) {
            heard_.siteLog.emplace_back(text);
        };
        services.downloadLog = [this](const Site&, std::string_view url, const FileLocation&,
                                      bool ok) {
            heard_.downloads.push_back((ok ? "ok " : "failed ") + std::string(url));
        };
        services.stopRequest = [this](std::uint32_t reason) {
            heard_.stopRequests.push_back(reason);
        };
        services.readAdviceFile = [this](NotationHolder&, AdviceList&, MessageFile& file) {
            heard_.merged.push_back(Text(file.Location().Name().NameURef()));
        };
        services.setProcessingAction = [this] { ++heard_.processingCalls; };
        SetSiteGatherHooks(std::move(services));
    }

    static std::string MirrorURL(const LoopbackRelay& relay, const std::string& tag) {
        return relay.Url("/cgi-bin/vavoravozovu/ZELGatherMirror.exe?url=") +
               relay.Url("/sites/" + tag);
    }

    Site* CreateActionSite(const LoopbackRelay& relay) {
        SiteType type;
        type.SetMasterActionType();
        return Site::CreateSite(type, URL(StdToUTF8Ref(relay.Url("/sites/actionsite"))),
                                U8("actionsite"), U8("a@b"));
    }

    TransportStatus Sync(Site& site, const LoopbackRelay& relay, const std::string& gatherURL,
                         const GatherConflictCheck& conflict = {}) {
        Gather gather(advice_, site, hashes_);
        const std::string masthead = relay.MastheadPath();
        return gather.SyncSite(conflict, U8("Tarnel ZELClient"), {},
                               FileLocation(StdToUTF8Ref(masthead)),
                               URLPath(StdToUTF8Ref(gatherURL)), false, auth_);
    }

    // The master action site at version 1, gathered from the relay.
    Site& SiteAtVersionOne(LoopbackRelay& relay) {
        Site* site = CreateActionSite(relay);
        EXPECT_NE(site, nullptr);
        relay.SetSiteVersion("actionsite", 1);
        const TransportStatus status = Sync(*site, relay, MirrorURL(relay, "actionsite"));
        EXPECT_EQ(status.Code(), TransportStatus::StatusSuccess) << Text(status.GetText().Ref());
        EXPECT_EQ(site->m_currentVersion, 1u);
        relay.SetSiteVersion("actionsite", 2);
        heard_ = {};
        advice_.dropped.clear();
        return *site;
    }

    std::string SiteFolder(const Site& site) const { return PathOf(site.m_siteFolder); }
    std::string DataFolder(const Site& site) const { return PathOf(site.m_dataFolder); }

    // The paths of the requests logged since `since`.
    static std::vector<std::string> PathsSince(LoopbackRelay& relay, std::size_t since) {
        std::vector<std::string> paths;
        const std::vector<RelayRequest> requests = relay.Requests();
        for (std::size_t i = since; i < requests.size(); ++i)
            if (requests[i].event == "request") paths.push_back(requests[i].path);
        return paths;
    }
    static bool Requested(const std::vector<std::string>& paths, const std::string& part) {
        return std::any_of(paths.begin(), paths.end(),
                           [&](const std::string& p) { return p.find(part) != std::string::npos; });
    }

    std::string Deployed(const std::string& relative) const {
        return ReadAll(relay_->DeploymentFolder() + "/" + relative);
    }

    Testing::ScopedLocale locale_;
    Testing::TemporaryFolder storage_;
    RecordingAdviceList advice_;
    HashAlgorithms hashes_;
    AuthenticationHandler auth_;
    Heard heard_;
    static LoopbackRelay* relay_;
};

LoopbackRelay* GatherSyncTest::relay_ = nullptr;

// ---- Paths from version 1 to version 2 ----

struct PathCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    // Called with the relay before the synchronisation; may rewrite deployment files.
    std::function<void(LoopbackRelay&)> prepare;
    TransportStatus::TransportStatusCode code;
    std::uint32_t version;
    std::vector<std::string> requested, notRequested;
    std::string debugLine;
};

TEST_P(GatherSyncTest, EachWayOfferedBringsVersionTwoAndFailuresKeepVersionOne) {
    const std::string files = "/sites/actionsite/2/files/";
    const std::vector<PathCase> cases = {
        {"unchanged: an empty answer keeps the list",
         {},
         [](LoopbackRelay& relay) { relay.SetSiteVersion("actionsite", 1); },
         TransportStatus::StatusSuccess,
         1,
         {"ZELGatherMirror.exe"},
         {"fullsite", "/diff/", "/files/"},
         ""},
        {"the full archive when nothing cheaper is known",
         {{"announce", "fullsite,local"}},
         {},
         TransportStatus::StatusSuccess,
         2,
         {"/sites/actionsite/2/fullsite"},
         {"/diff/", "/files/"},
         ""},
        {"the full archive at a threshold of 0 (4095 bytes announced)",
         {{"announce", "fullsite,local"}, {"fullsite-size", "4095"}},
         {},
         TransportStatus::StatusSuccess,
         2,
         {"/sites/actionsite/2/fullsite"},
         {"/files/"},
         ""},
        {"single files when the full archive costs more (4096 bytes announced)",
         {{"announce", "fullsite,local"}, {"fullsite-size", "4096"}},
         {},
         TransportStatus::StatusSuccess,
         2,
         {files + "ZELTest.zqv", files + "ZELTest2.zqv"},
         {"fullsite", files + "Readme.txt"},
         ""},
        {"the difference archive from 1",
         {{"fullsite-size", "4096"}},
         {},
         TransportStatus::StatusSuccess,
         2,
         {"/sites/actionsite/2/diff/1"},
         {"fullsite", "/files/"},
         ""},
        {"the difference archive leaves nothing for a cheap full archive to bring",
         {},
         {},
         TransportStatus::StatusSuccess,
         2,
         {"/sites/actionsite/2/diff/1"},
         {"fullsite", "/files/"},
         ""},
        {"a broken difference archive falls back to single files",
         {{"fullsite-size", "4096"}},
         [](LoopbackRelay& relay) {
             WriteAll(relay.DeploymentFolder() + "/sites/actionsite/2/diff/1",
                      "##SC001 not an archive");
         },
         TransportStatus::StatusSuccess,
         2,
         {"/sites/actionsite/2/diff/1", files + "ZELTest.zqv", files + "ZELTest2.zqv"},
         {"fullsite"},
         "Error extracting files from diff."},
        {"a bad server date",
         {{"server-date", "not a date"}},
         {},
         TransportStatus::StatusLocationNotFound,
         1,
         {"ZELGatherMirror.exe"},
         {"fullsite", "/diff/", "/files/"},
         ""},
    };
    const std::string diff = Deployed("sites/actionsite/2/diff/1");
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        Site& site = SiteAtVersionOne(*relay_);
        const std::map<std::string, std::string> before = Tree(SiteFolder(site));
        const std::string list = ReadAll(PathOf(StoragePath::SiteFileList(site.m_dataFolder)));
        if (!c.settings.empty()) relay_->Control("set", c.settings);
        if (c.prepare) c.prepare(*relay_);
        const std::size_t since = relay_->Requests().size();
        const TransportStatus status = Sync(site, *relay_, MirrorURL(*relay_, "actionsite"));
        const std::vector<std::string> paths = PathsSince(*relay_, since);
        WriteAll(relay_->DeploymentFolder() + "/sites/actionsite/2/diff/1", diff);
        ResetRelay(*relay_);

        EXPECT_EQ(status.Code(), c.code) << Text(status.GetText().Ref());
        EXPECT_EQ(site.m_currentVersion, c.version);
        for (const std::string& part : c.requested)
            EXPECT_TRUE(Requested(paths, part)) << part;
        for (const std::string& part : c.notRequested)
            EXPECT_FALSE(Requested(paths, part)) << part;
        if (!c.debugLine.empty()) {
            EXPECT_TRUE(heard_.Has(heard_.debugLog, c.debugLine));
        }
        const std::string listNow = ReadAll(PathOf(StoragePath::SiteFileList(site.m_dataFolder)));
        if (c.version == 2) {
            EXPECT_EQ(listNow, Deployed("sites/actionsite/2/list"));
            for (const char* name : {"ZELTest.zqv", "ZELTest2.zqv", "Readme.txt"})
                EXPECT_EQ(ReadAll(SiteFolder(site) + "/" + name),
                          Deployed("sites/actionsite/2/files/" + std::string(name)))
                    << name;
            EXPECT_TRUE(fs::is_empty(PathOf(site.m_gatherFolder)));
            EXPECT_FALSE(fs::exists(PathOf(StoragePath::SiteFileListNew(site.m_dataFolder))));
        } else {
            EXPECT_EQ(listNow, list);
            EXPECT_EQ(Kept(Tree(SiteFolder(site))), Kept(before));
        }
        if (c.code == TransportStatus::StatusLocationNotFound) {
            EXPECT_EQ(Text(status.TransportStatusHelperText()),
                      "Missing or incorrectly formatted server date.");
        }
        if (std::string(c.name).rfind("unchanged", 0) == 0) {
            EXPECT_FALSE(fs::exists(PathOf(StoragePath::SiteFileListNew(site.m_dataFolder))));
        }
        Site::DeleteSite(site);
    }
}

TEST_P(GatherSyncTest, ANewListWithoutAnAuthorisedSignatureOrUnreadableKeepsVersionOne) {
    // Each deployment spoils version 2 of the action site's list in one way; the last four sign
    // a list that names a file by a path, which the agent refuses before it fetches anything.
    const std::vector<std::pair<std::string, TransportStatus::TransportStatusCode>> faults = {
        {"altered-list", TransportStatus::StatusAuthenticityError},
        {"foreign-list", TransportStatus::StatusAuthenticityError},
        {"unsigned-list", TransportStatus::StatusAuthenticityError},
        {"bad-hashinfo", TransportStatus::StatusListingError},
        {"colliding-name", TransportStatus::StatusListingError},
        {"dotdot-name", TransportStatus::StatusListingError},
        {"absolute-name", TransportStatus::StatusListingError},
        {"subfolder-name", TransportStatus::StatusListingError},
    };
    const std::map<std::string, std::string> refusedNames = {
        {"colliding-name", "\"evil/Readme.txt\""},
        {"dotdot-name", "\"../Outside.txt\""},
        {"absolute-name", "\"/abs/Outside.txt\""},
        {"subfolder-name", "\"sub/Outside.txt\""}};
    for (const auto& [fault, code] : faults) {
        SCOPED_TRACE(fault);
        LoopbackRelayOptions options;
        options.makeArguments = {"--fault", fault};
        LoopbackRelay relay(options);
        Site& site = SiteAtVersionOne(relay);
        const std::map<std::string, std::string> before = Kept(Tree(SiteFolder(site)));
        const std::size_t since = relay.Requests().size();
        const TransportStatus status = Sync(site, relay, MirrorURL(relay, "actionsite"));
        EXPECT_EQ(status.Code(), code) << Text(status.GetText().Ref());
        if (code == TransportStatus::StatusAuthenticityError) {
            EXPECT_NE(Text(status.TransportStatusHelperText()).find("Sign"), std::string::npos)
                << Text(status.TransportStatusHelperText());
        } else {
            EXPECT_EQ(Text(status.TransportStatusHelperText()), MirrorURL(relay, "actionsite"));
        }
        EXPECT_EQ(site.m_currentVersion, 1u);
        EXPECT_EQ(Kept(Tree(SiteFolder(site))), before);
        // Nothing but the directory was asked for.
        EXPECT_EQ(PathsSince(relay, since).size(), 1u);
        if (const auto named = refusedNames.find(fault); named != refusedNames.end()) {
            EXPECT_TRUE(heard_.Has(heard_.agentLog,
                                   "Gather::SyncSite refused the file list of site 'actionsite': " +
                                       named->second + " is not a plain file name"));
        }
        Site::DeleteSite(site);
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
    }
}

TEST_P(GatherSyncTest, TheDirectoryRequestCarriesTheQueryAndTheHeldVersion) {
    const std::regex query(
        "Time=[0-9]{2}(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[0-9]{2}:[0-9]{2}:[0-9]{2}"
        "(&|\\?)rand=[0-9a-f]{8}(&|\\?)ManyVersionSha1=[0-9a-f]{40}$");
    struct Case {
        std::string url;
        bool broken;
        std::string separators; // before Time=, rand= and ManyVersionSha1=
    };
    Site* site = CreateActionSite(*relay_);
    ASSERT_NE(site, nullptr);
    const std::vector<Case> cases = {
        {MirrorURL(*relay_, "actionsite"), false, "&&&"},
        {relay_->Url("/sites/actionsite"), false, "?&&"},
        {MirrorURL(*relay_, "actionsite"), true, "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + (c.broken ? " (broken)" : ""));
        const std::size_t since = relay_->Requests().size();
        const std::uint32_t held = site->m_currentVersion;
        Gather gather(advice_, *site, hashes_);
        gather.SyncSite({}, U8("Tarnel ZELClient"), {},
                        FileLocation(StdToUTF8Ref(relay_->MastheadPath())),
                        URLPath(StdToUTF8Ref(c.url)), c.broken, auth_);
        const std::vector<RelayRequest> requests = relay_->Requests();
        ASSERT_GT(requests.size(), since);
        const RelayRequest& directory = requests[since];
        const std::string& target = directory.target;
        std::string separators;
        for (const char* name : {"Time=", "rand=", "ManyVersionSha1="}) {
            const std::size_t at = target.find(name);
            ASSERT_NE(at, std::string::npos) << target;
            separators += target[at - 1];
        }
        EXPECT_EQ(separators, c.separators) << target;
        EXPECT_TRUE(std::regex_search(target, query)) << target;
        // The version held goes with the request; a list that matches it is said to be valid.
        EXPECT_EQ(directory.Header("x_tarnel_client_site_version").value_or(""),
                  std::to_string(held))
            << target;
    }
    // After the first gather the list matches the version held.
    relay_->SetSiteVersion("actionsite", 1);
    site->SetVersionInfo(0, ManyVersion());
    ASSERT_EQ(Sync(*site, *relay_, MirrorURL(*relay_, "actionsite")).Code(),
              TransportStatus::StatusSuccess);
    const std::size_t since = relay_->Requests().size();
    Sync(*site, *relay_, MirrorURL(*relay_, "actionsite"));
    const RelayRequest directory = relay_->Requests()[since];
    EXPECT_EQ(directory.Header("x_tarnel_client_valid").value_or(""), "true");
    EXPECT_EQ(directory.Header("x_tarnel_client_site_version").value_or(""), "1");
}

TEST_P(GatherSyncTest, AnOlderListIsRefusedAndTheStageKept) {
    Site& site = SiteAtVersionOne(*relay_);
    site.SetVersionInfo(2, ManyVersion());
    const std::string staged = PathOf(site.m_gatherFolder) + "/Kept.txt";
    WriteAll(staged, "staged");
    relay_->SetSiteVersion("actionsite", 1);
    const TransportStatus status = Sync(site, *relay_, MirrorURL(*relay_, "actionsite"));
    EXPECT_EQ(status.Code(), TransportStatus::StatusOldData) << Text(status.GetText().Ref());
    EXPECT_EQ(site.m_currentVersion, 2u);
    EXPECT_FALSE(site.m_statistics.lastStatus);
}

// A file error (here the masthead that signs the lists cannot be read) is a failed
// synchronisation: the site's last status says so, so that the schedule backs off.
TEST_P(GatherSyncTest, AFileErrorIsAFailedSynchronisation) {
    Site& site = SiteAtVersionOne(*relay_);
    ASSERT_TRUE(site.m_statistics.lastStatus);
    const std::string masthead = relay_->MastheadPath();
    fs::rename(masthead, masthead + ".away");
    relay_->SetSiteVersion("actionsite", 2);
    const TransportStatus status = Sync(site, *relay_, MirrorURL(*relay_, "actionsite"));
    fs::rename(masthead + ".away", masthead);
    EXPECT_EQ(status.Code(), TransportStatus::StatusSiteFileOperationError)
        << Text(status.GetText().Ref());
    EXPECT_EQ(site.m_currentVersion, 1u);
    EXPECT_FALSE(site.m_statistics.lastStatus);
}

TEST_P(GatherSyncTest, AListWithTheManyVersionHeldIsOld) {
    LoopbackRelayOptions options;
    options.makeArguments = {"--source-versions"};
    LoopbackRelay relay(options);
    Site& site = SiteAtVersionOne(relay);
    EXPECT_EQ(site.m_currentManyVersion, (ManyVersion{1}));
    // Without a current list the relay sends its list again: the same many-version as held.
    fs::remove(PathOf(StoragePath::SiteFileList(site.m_dataFolder)));
    relay.SetSiteVersion("actionsite", 1);
    const TransportStatus status = Sync(site, relay, MirrorURL(relay, "actionsite"));
    EXPECT_EQ(status.Code(), TransportStatus::StatusOldData) << Text(status.GetText().Ref());
    EXPECT_EQ(site.m_currentVersion, 1u);
    // A higher one is taken.
    relay.SetSiteVersion("actionsite", 2);
    const TransportStatus newer = Sync(site, relay, MirrorURL(relay, "actionsite"));
    EXPECT_EQ(newer.Code(), TransportStatus::StatusSuccess) << Text(newer.GetText().Ref());
    EXPECT_EQ(site.m_currentManyVersion, (ManyVersion{2}));
    EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
}

TEST_P(GatherSyncTest, ANewOperatorSiteMissingOnTheRelayIsAwaitedTheActionSiteFails) {
    const SiteType operatorType(true, 1, U8("zeloperator"), U8(""), false);
    Site* opsite = Site::CreateSite(operatorType, URL(StdToUTF8Ref(relay_->Url("/sites/nosite"))),
                                    U8("opsite1"), U8("a@b"));
    ASSERT_NE(opsite, nullptr);
    const TransportStatus status = Sync(*opsite, *relay_, MirrorURL(*relay_, "nosite"));
    EXPECT_EQ(status.Code(), TransportStatus::StatusSuccess) << Text(status.GetText().Ref());
    EXPECT_TRUE(heard_.Has(heard_.agentLog,
                           "Site 'opsite1' is not yet available on selected relay.  Awaiting "
                           "notification of availability."));
    EXPECT_EQ(opsite->m_currentVersion, 0u);

    Site* action = CreateActionSite(*relay_);
    ASSERT_NE(action, nullptr);
    heard_ = {};
    const TransportStatus failed = Sync(*action, *relay_, MirrorURL(*relay_, "nosite"));
    EXPECT_FALSE(failed.GetSuccess());
    EXPECT_FALSE(heard_.Has(heard_.agentLog, "not yet available"));
}

TEST_P(GatherSyncTest, AHungTransferStopsTheAgentWithReasonThirtyOne) {
    Site& site = SiteAtVersionOne(*relay_);
    relay_->Control("set", {{"announce", "fullsite,local"}});
    Gather::SetTransferSeamForTests([](const URL& url, TransportStatus status) {
        if (Text(url.UText()).find("fullsite") != std::string::npos)
            return TransportStatus(TransportStatus::StatusSocketHung);
        return status;
    });
    const TransportStatus status = Sync(site, *relay_, MirrorURL(*relay_, "actionsite"));
    EXPECT_EQ(status.Code(), TransportStatus::StatusSocketHung);
    EXPECT_EQ(heard_.stopRequests, std::vector<std::uint32_t>{31});
    EXPECT_EQ(site.m_currentVersion, 1u);
}

TEST_P(GatherSyncTest, AConflictChangesNothingAndTheProcessingCallStillComes) {
    Site& site = SiteAtVersionOne(*relay_);
    const std::map<std::string, std::string> before = Kept(Tree(SiteFolder(site)));
    relay_->Control("set", {{"announce", "fullsite,local"}});
    int checks = 0;
    const TransportStatus status =
        Sync(site, *relay_, MirrorURL(*relay_, "actionsite"),
             [&](const STDFileList& list, Site&, bool& processing) {
                 ++checks;
                 EXPECT_EQ(list.Version(), 2u);
                 processing = true;
                 return TransportStatus(TransportStatus::StatusActionPreventsGather);
             });
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(status.Code(), TransportStatus::StatusActionPreventsGather);
    EXPECT_EQ(heard_.processingCalls, 1);
    EXPECT_EQ(site.m_currentVersion, 1u);
    EXPECT_EQ(Kept(Tree(SiteFolder(site))), before);
}

// A deployment whose version 2 of the action site also holds the content file "Extra.zqv",
// written into `folder`.
LoopbackRelayOptions WithExtraContentFile(const Testing::TemporaryFolder& folder) {
    WriteAll(folder.Child("Extra.zqv"), "not read by this test\r\n");
    LoopbackRelayOptions options;
    options.makeArguments = {"--file", folder.Child("Extra.zqv")};
    return options;
}

TEST_P(GatherSyncTest, ANewContentFileIsMergedAndAMergeFailureIsSiteDataCorrupted) {
    // Version 2 of this deployment brings a content file beside its own two; only the given one
    // fails to merge in the failing pass.
    Testing::TemporaryFolder extra;
    LoopbackRelay relay(WithExtraContentFile(extra));
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "the merge fails" : "the merge succeeds");
        Site& site = SiteAtVersionOne(relay);
        relay.Control("set", {{"announce", "fullsite,local"}});
        if (failing) {
            SiteGatherHooks services = GatherTesting::QuietHooks();
            services.readAdviceFile = [](NotationHolder&, AdviceList&, MessageFile& file) {
                if (Text(file.Location().Name().NameURef()) == "Extra.zqv") throw FormatError();
            };
            services.agentLog = [this](std::string_view text) {
                heard_.agentLog.emplace_back(text);
            };
            services.logEntry = [this](const Site&, std::string_view text) {
                heard_.siteLog.emplace_back(text);
            };
            SetSiteGatherHooks(std::move(services));
        }
        const TransportStatus status = Sync(site, relay, MirrorURL(relay, "actionsite"));
        if (failing) {
            EXPECT_EQ(status.Code(), TransportStatus::StatusSiteDataCorrupted);
            EXPECT_EQ(site.m_currentVersion, 1u);
            EXPECT_TRUE(heard_.Has(heard_.siteLog,
                                   "Gather::SyncSiteByFile error merging data2 problematic "
                                   "Extra.zqv"));
            EXPECT_TRUE(
                heard_.Has(heard_.agentLog, "Gather::SyncSiteByFile caught DebuggableException ("));
            EXPECT_NE(std::find(advice_.dropped.begin(), advice_.dropped.end(), "Extra.zqv"),
                      advice_.dropped.end());
        } else {
            EXPECT_EQ(status.Code(), TransportStatus::StatusSuccess)
                << Text(status.GetText().Ref());
            EXPECT_EQ(heard_.merged,
                      (std::vector<std::string>{"ZELTest.zqv", "Extra.zqv", "ZELTest2.zqv"}));
            EXPECT_NE(site.FindMessageFile(
                          StoragePath::LocalSiteFile(site.m_siteFolder, FileName(U8("Extra.zqv")))),
                      nullptr);
        }
        InstallServices();
        ResetRelay(relay);
        Site::DeleteSite(site);
    }
}

// A file error while the staged files are merged (here the disk fills up as a content file is
// read into the index, seen as it stands or as the unreadable content file it makes) fails the
// synchronisation as a file operation, with the system's text; the site keeps its good version:
// it is not a corrupted site, which would be deleted.
TEST_P(GatherSyncTest, AFileErrorInTheMergeFailsAndKeepsTheGoodVersion) {
    Testing::TemporaryFolder extra;
    LoopbackRelay relay(WithExtraContentFile(extra));
    const std::vector<std::pair<const char*, std::function<void(MessageFile&)>>> failures = {
        {"a file error", [](MessageFile& file) { throw DiskFullError(file.Location(), ENOSPC); }},
        {"an unreadable content file after a file error",
         [](MessageFile& file) {
             try {
                 throw DiskFullError(file.Location(), ENOSPC);
             } catch (...) {
                 throw MessageFileError::FromCurrentException(file);
             }
         }},
    };
    for (const auto& [what, fail] : failures) {
        SCOPED_TRACE(what);
        Site& site = SiteAtVersionOne(relay);
        const std::string list = ReadAll(PathOf(StoragePath::SiteFileList(site.m_dataFolder)));
        relay.Control("set", {{"announce", "fullsite,local"}});
        SiteGatherHooks services = GetSiteGatherHooks();
        services.readAdviceFile = [fail = fail](NotationHolder&, AdviceList&, MessageFile& file) {
            if (Text(file.Location().Name().NameURef()) == "Extra.zqv") fail(file);
        };
        SetSiteGatherHooks(std::move(services));
        const TransportStatus status = Sync(site, relay, MirrorURL(relay, "actionsite"));
        EXPECT_EQ(status.Code(), TransportStatus::StatusSiteFileOperationError)
            << Text(status.GetText().Ref());
        EXPECT_NE(Text(status.GetText().Ref()).find(std::strerror(ENOSPC)), std::string::npos)
            << Text(status.GetText().Ref());
        EXPECT_TRUE(heard_.Has(heard_.agentLog, "Gather::SyncSiteByFile caught FileIOError ("));
        EXPECT_TRUE(heard_.Has(heard_.agentLog, std::strerror(ENOSPC)));
        EXPECT_EQ(site.m_currentVersion, 1u);
        EXPECT_FALSE(site.m_statistics.lastStatus);
        EXPECT_EQ(ReadAll(PathOf(StoragePath::SiteFileList(site.m_dataFolder))), list);
        InstallServices();
        ResetRelay(relay);
        Site::DeleteSite(site);
    }
}

// A staged file that is gone when the merge would begin (here removed as the next file is
// fetched) leaves the site folder untouched: the merge starts only with every file in place.
TEST_P(GatherSyncTest, AStagedFileGoneBeforeTheMergeChangesNothing) {
    Site& site = SiteAtVersionOne(*relay_);
    const std::map<std::string, std::string> before = Kept(Tree(SiteFolder(site)));
    relay_->Control("set", {{"announce", "fullsite,local"}, {"fullsite-size", "4096"}});
    const std::string stage = PathOf(site.m_gatherFolder);
    SiteGatherHooks services = GetSiteGatherHooks();
    services.downloadLog = [stage](const Site&, std::string_view url, const FileLocation&,
                                   bool ok) {
        // The new file is fetched before the changed one.
        if (ok && url.find("ZELTest.zqv") != std::string_view::npos)
            fs::remove(stage + "/ZELTest2.zqv");
    };
    SetSiteGatherHooks(std::move(services));
    const TransportStatus status = Sync(site, *relay_, MirrorURL(*relay_, "actionsite"));
    EXPECT_EQ(status.Code(), TransportStatus::StatusLengthError) << Text(status.GetText().Ref());
    EXPECT_EQ(site.m_currentVersion, 1u);
    EXPECT_EQ(Kept(Tree(SiteFolder(site))), before);
}

TEST_P(GatherSyncTest, RelayFaultsFailWithoutAMerge) {
    const std::vector<std::pair<std::string, std::string>> faults = {
        {"truncate", ""},   {"bad-length", ""}, {"reset-body", ""},
        {"reset-head", ""}, {"status", "404"},  {"chunked", ""}};
    for (const auto& [kind, status] : faults) {
        SCOPED_TRACE(kind);
        Site& site = SiteAtVersionOne(*relay_);
        const std::map<std::string, std::string> before = Kept(Tree(SiteFolder(site)));
        relay_->Control("set", {{"announce", "fullsite,local"}});
        std::vector<std::pair<std::string, std::string>> parameters;
        if (!status.empty()) parameters.emplace_back("status", status);
        relay_->ArmFault("/sites/actionsite/2/fullsite", kind, "always", parameters);
        // Single files fail too, so nothing can make up for the archive.
        for (const char* name : {"ZELTest.zqv", "ZELTest2.zqv", "Readme.txt"})
            relay_->ArmFault("/sites/actionsite/2/files/" + std::string(name), "status", "always",
                             {{"status", "404"}});
        const TransportStatus result = Sync(site, *relay_, MirrorURL(*relay_, "actionsite"));
        ResetRelay(*relay_);
        EXPECT_FALSE(result.GetSuccess());
        EXPECT_EQ(site.m_currentVersion, 1u);
        EXPECT_EQ(Kept(Tree(SiteFolder(site))), before);
        // What the failed transfers left is gone from the stage folder.
        EXPECT_TRUE(fs::is_empty(PathOf(site.m_gatherFolder)))
            << fs::directory_iterator(PathOf(site.m_gatherFolder))->path();
        Site::DeleteSite(site);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, GatherSyncTest, testing::Values("C", "C.UTF-8"));

// ---- Mutations: tampered content never lands ----

// A copy of a site's folder, put back whole (file times included) before each run.
class SiteFolderCopy {
public:
    SiteFolderCopy(const std::string& folder, const std::string& copy)
        : folder_(folder), copy_(copy) {
        fs::copy(folder_, copy_, fs::copy_options::recursive);
        CopyTimes(folder_, copy_);
    }
    void Restore() const {
        fs::remove_all(folder_);
        fs::copy(copy_, folder_, fs::copy_options::recursive);
        CopyTimes(copy_, folder_);
    }

private:
    static void CopyTimes(const std::string& from, const std::string& to) {
        for (const auto& entry : fs::recursive_directory_iterator(from)) {
            const fs::path target = fs::path(to) / fs::relative(entry.path(), from);
            fs::last_write_time(target, fs::last_write_time(entry.path()));
        }
    }
    std::string folder_, copy_;
};

// The mutation runs are many: one locale will do.
class GatherMutationTest : public GatherSyncTest {};

// The relay offers version 2 by the full archive alone: single files are not found, and the
// announced size 0 makes the archive the choice whatever it holds. Every byte but the unread
// check value (offsets 8 to 11) is flipped in turn, each run starting from the same version 1.
// (370 bytes: some 370 runs, about two minutes in a debug build, mostly the transfers.)
TEST_P(GatherMutationTest, AFlippedFullArchiveNeverLandsAndVersionOneStays) {
    Site& site = SiteAtVersionOne(*relay_);
    const std::string storage = storage_.Path();
    const std::map<std::string, std::string> beforeAll = Kept(Tree(storage));
    const std::map<std::string, std::string> before = Kept(Tree(SiteFolder(site)));
    Testing::TemporaryFolder copies;
    const SiteFolderCopy copy(SiteFolder(site), copies.Child("site"));
    relay_->Control("set", {{"announce", "fullsite,local"}, {"fullsite-size", "0"}});
    for (const char* name : {"ZELTest.zqv", "ZELTest2.zqv", "Readme.txt"})
        relay_->ArmFault("/sites/actionsite/2/files/" + std::string(name), "status", "always",
                         {{"status", "404"}});
    const std::string archivePath = relay_->DeploymentFolder() + "/sites/actionsite/2/fullsite";
    const std::string archive = ReadAll(archivePath);
    ASSERT_GT(archive.size(), 12u);
    std::size_t landed = 0;
    for (std::size_t offset = 0; offset < archive.size(); ++offset) {
        if (offset >= 8 && offset <= 11) continue;
        std::string flipped = archive;
        flipped[offset] = static_cast<char>(flipped[offset] ^ 0x01);
        WriteAll(archivePath, flipped);
        copy.Restore();
        site.SetVersionInfo(1, ManyVersion());
        const TransportStatus status = Sync(site, *relay_, MirrorURL(*relay_, "actionsite"));
        const bool kept = site.m_currentVersion == 1 && Kept(Tree(SiteFolder(site))) == before;
        if (status.GetSuccess() || !kept) {
            ++landed;
            ADD_FAILURE() << "offset " << offset << ": " << Text(status.GetText().Ref());
        }
        if (landed > 5) break;
    }
    // Nothing was written outside the site's folder either.
    EXPECT_EQ(Kept(Tree(storage)), beforeAll);
    WriteAll(archivePath, archive);
    copy.Restore();
    site.SetVersionInfo(1, ManyVersion());
    const TransportStatus status = Sync(site, *relay_, MirrorURL(*relay_, "actionsite"));
    EXPECT_EQ(status.Code(), TransportStatus::StatusSuccess) << Text(status.GetText().Ref());
    EXPECT_EQ(site.m_currentVersion, 2u);
}

// The masthead that signs the list, each byte flipped in turn, the relay at the site's version:
// a flip inside the signed entity fails before any request reaches the relay; one outside it
// fails or gathers as unflipped; the site never changes. (Some 5,700 runs, mostly ending at the
// masthead's signature check: about two minutes in a debug build.)
TEST_P(GatherMutationTest, AFlippedMastheadNeverChangesTheSite) {
    Site& site = SiteAtVersionOne(*relay_);
    relay_->SetSiteVersion("actionsite", 1);
    const std::string storage = storage_.Path();
    const std::map<std::string, std::string> beforeAll = Kept(Tree(storage));
    const std::map<std::string, std::string> before = Kept(Tree(SiteFolder(site)));
    const std::string masthead = ReadAll(relay_->MastheadPath());
    const std::size_t named = masthead.find("boundary=\"");
    ASSERT_NE(named, std::string::npos);
    const std::size_t nameStart = named + 10;
    const std::string boundary =
        "--" + masthead.substr(nameStart, masthead.find('"', nameStart) - nameStart);
    const std::size_t entityStart = masthead.find(boundary + "\r\n") + boundary.size() + 2;
    const std::size_t entityEnd = masthead.find("\r\n" + boundary, entityStart);
    ASSERT_LT(entityStart, entityEnd);
    Testing::TemporaryFolder folder;
    const std::string path = folder.Child("masthead");
    // Transfers are counted as they end, whatever their outcome.
    std::size_t transfers = 0;
    Gather::SetTransferSeamForTests([&](const URL&, TransportStatus status) {
        ++transfers;
        return status;
    });
    std::size_t faults = 0;
    for (std::size_t offset = 0; offset < masthead.size() && faults <= 5; ++offset) {
        std::string flipped = masthead;
        flipped[offset] = static_cast<char>(flipped[offset] ^ 0x01);
        WriteAll(path, flipped);
        const std::size_t since = transfers;
        Gather gather(advice_, site, hashes_);
        const TransportStatus status =
            gather.SyncSite({}, U8("Tarnel ZELClient"), {}, FileLocation(StdToUTF8Ref(path)),
                            URLPath(StdToUTF8Ref(MirrorURL(*relay_, "actionsite"))), false, auth_);
        const bool inside = offset >= entityStart && offset < entityEnd;
        const bool asked = transfers != since;
        const bool kept = site.m_currentVersion == 1 && Kept(Tree(SiteFolder(site))) == before;
        if (!kept || (inside && (status.GetSuccess() || asked))) {
            ++faults;
            ADD_FAILURE() << "offset " << offset << (inside ? " (signed)" : "") << ": "
                          << Text(status.GetText().Ref());
        }
    }
    EXPECT_EQ(Kept(Tree(storage)), beforeAll);
}

INSTANTIATE_TEST_SUITE_P(Locale, GatherMutationTest, testing::Values("C.UTF-8"));

} // namespace

namespace {

// ---- Mutations of a custom site's list signed through role grants ----

// A deployment whose custom site "CustomSite_a" has two versions, both listed by the holder of a
// user grant from the holder of the site's owner role; the action site has two versions too, as
// the fixture's reset expects.
class CustomSiteMutationTest : public GatherSyncTest {
protected:
    static void SetUpTestSuite() {
        const std::string signer =
            R"("signer": "site-user-a", "extra": ["role-user-a", "site-owner-a", "role-owner-a"])";
        const auto version = [&](const char* text) {
            return "{" + signer + R"(, "files": [{"name": "Custom.txt", "text": ")" + text +
                   R"(\r\n"}]})";
        };
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "a.txt", "text": "a"}]},
                                                    {"files": [{"name": "a.txt", "text": "b"}]}]},
                {"tag": "CustomSite_a", "versions": [)" +
            version("one") + ", " + version("two") + "]}]";
        contentFolder_ = new Testing::TemporaryFolder();
        LoopbackRelayOptions options;
        options.makeArguments = {"--content", contentFolder_->WriteFile("content.json", content)};
        relay_ = new LoopbackRelay(options);
    }
    static void TearDownTestSuite() {
        GatherSyncTest::TearDownTestSuite();
        delete contentFolder_;
        contentFolder_ = nullptr;
    }

    // The custom site at version 1, gathered from the relay.
    Site& CustomSiteAtVersionOne() {
        Site* site = Site::CreateSite(SiteType(true, 0, U8(""), U8("CustomSite_a"), false),
                                      URL(StdToUTF8Ref(relay_->Url("/sites/CustomSite_a"))),
                                      U8("CustomSite_a"), U8("a@b"));
        EXPECT_NE(site, nullptr);
        relay_->SetSiteVersion("CustomSite_a", 1);
        const TransportStatus status = Sync(*site, *relay_, MirrorURL(*relay_, "CustomSite_a"));
        EXPECT_EQ(status.Code(), TransportStatus::StatusSuccess) << Text(status.GetText().Ref());
        EXPECT_EQ(site->m_currentVersion, 1u);
        relay_->SetSiteVersion("CustomSite_a", 2);
        return *site;
    }

    // Flips the offsets whose turn among those flipped is `share` modulo `shares`.
    void FlipEveryNthOffset(std::size_t share, std::size_t shares);

    static Testing::TemporaryFolder* contentFolder_;
};

Testing::TemporaryFolder* CustomSiteMutationTest::contentFolder_ = nullptr;

// The DER bytes of a PEM certificate file of the test CA.
std::string CertificateDER(const std::string& role) {
    std::string body;
    std::istringstream pem(Testing::ReadTestCAFile(role + ".pem"));
    for (std::string line; std::getline(pem, line);)
        if (!line.starts_with("-----")) body += line;
    const std::vector<unsigned char> der = Base64Decode(ConstData(body.data(), body.size()));
    return std::string(der.begin(), der.end());
}

// Base64 in lines of 64 characters joined by CR LF, as the signature part carries it.
std::string Base64Lines(const std::string& bytes) {
    const std::string text = Base64Encode(ConstData(bytes.data(), bytes.size()));
    std::string lines;
    for (std::size_t at = 0; at < text.size(); at += 64)
        lines += (at ? "\r\n" : "") + text.substr(at, 64);
    return lines;
}

// Version 2's list flipped byte by byte, every run starting from version 1: a flip inside the
// signed part is refused and leaves the site folder as it was, byte for byte; any other flip is
// refused alike or brings version 2 exactly as it was published, never other content. Every
// byte of the signed part and of the message's framing is flipped, and every 16th character of
// the signature's Base64. Every byte of the signature's DER is flipped too (one bit, a different
// one from byte to byte): a flip in a certificate the check relies on (the signer's, the two
// role grants, the site owner's copy that issued the owner role) or in the signature value must
// be refused; a flip elsewhere is refused or changes nothing: the registrar's copy, which the
// trusted store stands in for; the grantor's own certificate, whose subject and key its owner
// role certificate carries as well; the structure around. Some 8,800 runs, dealt out to four
// tests so that the shards of the test program share them.
void CustomSiteMutationTest::FlipEveryNthOffset(std::size_t share, std::size_t shares) {
    Site& site = CustomSiteAtVersionOne();
    const std::map<std::string, std::string> before = Kept(Tree(SiteFolder(site)));
    ASSERT_EQ(before.at("Custom.txt"), "one\r\n");
    Testing::TemporaryFolder copies;
    const SiteFolderCopy copy(SiteFolder(site), copies.Child("site"));
    const std::string path = relay_->DeploymentFolder() + "/sites/CustomSite_a/2/list";
    const std::string list = ReadAll(path);
    const std::size_t named = list.find("boundary=\"");
    ASSERT_NE(named, std::string::npos);
    const std::size_t nameStart = named + 10;
    const std::string boundary =
        "--" + list.substr(nameStart, list.find('"', nameStart) - nameStart);
    const std::size_t signedStart = list.find(boundary + "\r\n") + boundary.size() + 2;
    const std::size_t signedEnd = list.find("\r\n" + boundary, signedStart);
    ASSERT_LT(signedStart, signedEnd);
    const std::string signatureHead = "smime.p7s\"\r\n\r\n";
    const std::size_t base64Start = list.find(signatureHead, signedEnd) + signatureHead.size();
    const std::size_t base64End = list.rfind("\r\n\r\n" + boundary + "--");
    ASSERT_LT(base64Start, base64End);

    // The signature's DER, and the spans of it whose flips must be refused.
    std::string base64 = list.substr(base64Start, base64End - base64Start);
    std::erase_if(base64, [](char c) { return c == '\r' || c == '\n'; });
    const std::vector<unsigned char> decoded =
        Base64Decode(ConstData(base64.data(), base64.size()));
    const std::string der(decoded.begin(), decoded.end());
    ASSERT_EQ(Base64Lines(der), list.substr(base64Start, base64End - base64Start));
    std::vector<std::pair<std::size_t, std::size_t>> relied;
    for (const char* role : {"site-user-a", "role-user-a", "role-owner-a", "owner"}) {
        const std::string certificate = CertificateDER(role);
        const std::size_t at = der.find(certificate);
        ASSERT_NE(at, std::string::npos) << role;
        relied.emplace_back(at, at + certificate.size());
    }
    // The signer's RSA-2048 signature value closes the document.
    ASSERT_GT(der.size(), 260u);
    ASSERT_EQ(der.substr(der.size() - 260, 4), std::string("\x04\x82\x01\x00", 4));
    relied.emplace_back(der.size() - 256, der.size());
    const auto reliedOn = [&](std::size_t offset) {
        return std::any_of(relied.begin(), relied.end(), [&](const auto& span) {
            return offset >= span.first && offset < span.second;
        });
    };

    struct Mutation {
        std::string document;
        bool mustRefuse;
        std::string where;
    };
    std::vector<Mutation> mutations;
    for (std::size_t offset = 0; offset < list.size(); ++offset) {
        const bool inBase64 = offset >= base64Start && offset < base64End;
        if (inBase64 && (offset - base64Start) % 16 != 0) continue;
        std::string changed = list;
        changed[offset] = static_cast<char>(changed[offset] ^ 0x01);
        const bool inside = offset >= signedStart && offset < signedEnd;
        mutations.push_back({changed, inside, "offset " + std::to_string(offset)});
    }
    for (std::size_t offset = 0; offset < der.size(); ++offset) {
        std::string changed = der;
        changed[offset] = static_cast<char>(changed[offset] ^ (1 << (offset % 8)));
        mutations.push_back(
            {list.substr(0, base64Start) + Base64Lines(changed) + list.substr(base64End),
             reliedOn(offset), "signature byte " + std::to_string(offset)});
    }

    std::size_t faults = 0, gathered = 0, tried = 0, refusedRelied = 0;
    for (std::size_t index = share; index < mutations.size() && faults <= 5; index += shares) {
        const Mutation& mutation = mutations[index];
        ++tried;
        WriteAll(path, mutation.document);
        copy.Restore();
        site.SetVersionInfo(1, ManyVersion());
        const TransportStatus status = Sync(site, *relay_, MirrorURL(*relay_, "CustomSite_a"));
        const std::map<std::string, std::string> after = Kept(Tree(SiteFolder(site)));
        const bool kept = !status.GetSuccess() && site.m_currentVersion == 1 && after == before;
        const bool original = status.GetSuccess() && site.m_currentVersion == 2 &&
                              after.count("Custom.txt") && after.at("Custom.txt") == "two\r\n";
        if (original) ++gathered;
        if (mutation.mustRefuse && kept) ++refusedRelied;
        if (mutation.mustRefuse ? !kept : !(kept || original)) {
            ++faults;
            ADD_FAILURE() << mutation.where << (mutation.mustRefuse ? " (must be refused)" : "")
                          << ": " << Text(status.GetText().Ref());
        }
    }
    EXPECT_GT(tried, 2000u);
    EXPECT_GT(refusedRelied, 700u);
    WriteAll(path, list);
    copy.Restore();
    site.SetVersionInfo(1, ManyVersion());
    const TransportStatus status = Sync(site, *relay_, MirrorURL(*relay_, "CustomSite_a"));
    EXPECT_EQ(status.Code(), TransportStatus::StatusSuccess) << Text(status.GetText().Ref());
    EXPECT_EQ(site.m_currentVersion, 2u);
    // Flips outside the signed part that change nothing the reader looks at still gather.
    EXPECT_GT(gathered, 0u);
}

TEST_P(CustomSiteMutationTest, AFlippedListNeverBringsOtherContentFirstQuarter) {
    FlipEveryNthOffset(0, 4);
}
TEST_P(CustomSiteMutationTest, AFlippedListNeverBringsOtherContentSecondQuarter) {
    FlipEveryNthOffset(1, 4);
}
TEST_P(CustomSiteMutationTest, AFlippedListNeverBringsOtherContentThirdQuarter) {
    FlipEveryNthOffset(2, 4);
}
TEST_P(CustomSiteMutationTest, AFlippedListNeverBringsOtherContentFourthQuarter) {
    FlipEveryNthOffset(3, 4);
}

INSTANTIATE_TEST_SUITE_P(Locale, CustomSiteMutationTest, testing::Values("C.UTF-8"));

} // namespace
