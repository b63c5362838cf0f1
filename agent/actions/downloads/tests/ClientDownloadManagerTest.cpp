// The download manager without jobs (none finishes or waits, its folders kept, a
// replacement installed for tests), the jobs' application CA folder, and the direct-download
// subnet list's test of the connected address.
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/JobThread.h"

#include "agent/actions/downloads/tests/RecordingDownloadManager.h"

#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

std::string PathOf(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

TEST(ClientDownloadManager, NoJobFinishesOrWaitsAndTheFoldersAreKept) {
    ClientDownloadManager& manager = ClientDownloadManager::The();
    std::uint64_t actionId = 99;
    bool blocked = true;
    manager.DoClientWork(actionId, blocked);
    EXPECT_EQ(actionId, 0u);
    EXPECT_FALSE(blocked);
    EXPECT_FALSE(manager.ExistsActiveJob());
    manager.Pause();
    manager.CancelOngoingDownloads(true);
    manager.Reset();

    Testing::TemporaryFolder folder;
    const std::string storage = folder.Child("__Download");
    manager.SetStoragePath(FileLocation(StdToUTF8Ref(storage)));
    manager.SetCacheLoc(FileLocation(StdToUTF8Ref(folder.Child("__Cache"))));
    manager.SetVornhiveCacheLoc(FileLocation(StdToUTF8Ref(folder.Child("__PeerCache"))));
    EXPECT_EQ(PathOf(ClientDownloadManager::The().GetStoragePath()), storage);
    EXPECT_EQ(PathOf(ClientDownloadManager::The().GetCacheLoc()), folder.Child("__Cache"));
    EXPECT_EQ(PathOf(ClientDownloadManager::The().GetVornhiveCacheLoc()),
              folder.Child("__PeerCache"));
}

TEST(ClientDownloadManager, AnInstalledManagerAnswersUntilRemoved) {
    RecordingDownloadManager recording;
    recording.finishedAction = 31;
    recording.blockedByBusy = true;
    std::uint64_t actionId = 0;
    bool blocked = false;
    {
        ScopedDownloadManager installed(recording);
        ClientDownloadManager::The().DoClientWork(actionId, blocked);
        ClientDownloadManager::The().Reset();
    }
    EXPECT_EQ(actionId, 31u);
    EXPECT_TRUE(blocked);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"do-client-work", "reset"}));
    EXPECT_NE(&ClientDownloadManager::The(), &recording);
}

TEST(JobThread, TheApplicationCAFolderLiesInTheStorageFolder) {
    StoragePath::Reset();
    StoragePath::SetStorageLocation(FileLocation(U8("/var/opt/ZEL")));
    EXPECT_EQ(PathOf(JobThread::GetAppCaCertPath()), "/var/opt/ZEL/TrustedDownloadCerts");
    StoragePath::Reset();
}

TEST(DirectSubnetList, TheConnectedAddressMustLieStrictlyInsideASubnet) {
    struct Case {
        const char* list;
        const char* address;
        bool inside;
    };
    const Case cases[] = {
        {"10.0.0.0/8", "10.1.2.3", true},
        {"10.0.0.0/8", "10.0.0.0", false},
        {"10.0.0.0/8", "10.255.255.255", false},
        {"10.0.0.0/8", "11.0.0.1", false},
        {"192.168.1.0/24", "192.168.1.254", true},
        {"192.168.1.0/24", "192.168.2.1", false},
        {" 10.0.0.0/8 ; 192.168.0.0/16 ", "192.168.7.7", true},
        {"not a subnet;10.0.0.0/8", "10.9.9.9", true},
        {"10.0.0.0/33;;junk", "10.9.9.9", false},
        {"fd00::/8", "fd12::1", true},
        {"fd00::/8", "fd00::", false},
        {"fd00::/8", "fe80::1", false},
        {"fd00::/8", "10.1.2.3", false},
        {"10.0.0.0/8", "fd00::1", false},
        {"   ", "10.1.2.3", false},
    };
    for (const Case& c : cases) {
        const std::string text = c.address;
        const IPAddressUnified address = TextToIPAddress(ConstData(text.data(), text.size()));
        EXPECT_EQ(AddressInDirectSubnetList(c.list, address, 5), c.inside)
            << c.list << " " << c.address;
    }
}

} // namespace
