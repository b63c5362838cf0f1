// The download cache: names by hash, the lookup order, adding and touching files, the
// least-recently-used cleanups of the three folders, what a cleanup never touches, the private
// folders and the hourly cleanup of the loop's download work.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "agent/actions/downloads/DownloadFileFacts.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/options/SettingValueReaders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

namespace {

using namespace DownloadTests;
namespace fs = std::filesystem;

constexpr std::time_t cNow = 1700000000;
constexpr std::time_t cDay = 86400;
// Digests as an action names them, and as the cache names them.
const std::string cUpper64 = "AB12" + std::string(60, 'C');
const std::string cLower64 = "ab12" + std::string(60, 'c');
const std::string cUpper40 = "CD34" + std::string(36, 'E');
const std::string cLower40 = "cd34" + std::string(36, 'e');

void SetTime(const std::string& path, std::time_t seconds) {
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.c_str(), times);
}

std::time_t TimeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtime;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(DownloadCacheNames, TheAlgorithmPrefixesTheLowerCasedValueExceptSha1) {
    const struct {
        const char* value;
        const char* algorithm;
        const char* name;
    } cases[] = {
        {"AB12", "SHA1", "ab12"},
        {"AB12", "sha1", "ab12"},
        {"AB12", "sha256", "sha256_ab12"},
        {"AB12", "SHA256", "SHA256_ab12"},
        {"ab12", "", "_ab12"},
        {"AB12", "sha1x", "sha1x_ab12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeFilenameFromHash(c.value, c.algorithm), c.name)
            << c.value << " " << c.algorithm;
    EXPECT_EQ(MakeFilenameFromHash(std::string(200, 'F'), "sha1"), std::string(129, 'f'));
}

class DownloadCacheTest : public EmptySettingsFixture {
protected:
    void SetUp() override {
        EmptySettingsFixture::SetUp();
        ClientDownloadManager::SetClock([] { return Instant(cNow * 1000000LL); });
        manager.SetCacheLoc(Location(cache));
        manager.SetVornhiveCacheLoc(Location(peers));
    }
    void TearDown() override {
        ClientDownloadManager::SetClock({});
        OptionCache::The().MarkForReload();
    }
    void Setting(const char* name, std::uint32_t value) {
        ASSERT_TRUE(SetSettingValueNumeric(StdToUTF8Ref(name), value));
        OptionCache::The().MarkForReload();
    }
    // A file of `size` bytes last used `age` seconds before now.
    std::string Put(const std::string& path, std::size_t size, std::time_t age) {
        WriteFile(path, std::string(size, 'x'));
        SetTime(path, cNow - age);
        return path;
    }
    std::vector<std::string> Names(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::string cache = folder.Child("__Cache");
    const std::string utilities = folder.Child("__Cache/Utilities");
    const std::string downloads = folder.Child("__Cache/Downloads");
    const std::string peers = folder.Child("__PeerCache");
    ClientDownloadManager manager;
};

TEST_P(DownloadCacheTest, TheCacheFoldersAreMadePrivateWhateverTheUmask) {
    const mode_t old = ::umask(0);
    ClientDownloadManager other;
    ::mkdir(folder.Child("other").c_str(), 0755);
    other.SetCacheLoc(Location(folder.Child("other/__Cache")));
    other.SetVornhiveCacheLoc(Location(folder.Child("other/__PeerCache")));
    ::umask(old);
    for (const char* name : {"other/__Cache", "other/__Cache/Utilities", "other/__Cache/Downloads",
                             "other/__PeerCache"})
        EXPECT_EQ(ModeOf(folder.Child(name)), 0700u) << name;
}

TEST_P(DownloadCacheTest, LookupGoesUtilitiesDownloadsThenPeersByTheHashAsGiven) {
    FileLocation found;
    EXPECT_FALSE(manager.FindFileInCache(cUpper64, "sha256", found));
    WriteFile(peers + "/" + cUpper64, "p");
    EXPECT_FALSE(manager.FindFileInCache(cLower64, "sha256", found));
    ASSERT_TRUE(manager.FindFileInCache(cUpper64, "sha256", found));
    EXPECT_EQ(DownloadFileFacts::PathOf(found), peers + "/" + cUpper64);
    WriteFile(downloads + "/sha256_" + cLower64, "d");
    ASSERT_TRUE(manager.FindFileInCache(cUpper64, "sha256", found));
    EXPECT_EQ(DownloadFileFacts::PathOf(found), downloads + "/sha256_" + cLower64);
    WriteFile(utilities + "/sha256_" + cLower64, "u");
    ASSERT_TRUE(manager.FindFileInCache(cUpper64, "sha256", found));
    EXPECT_EQ(DownloadFileFacts::PathOf(found), utilities + "/sha256_" + cLower64);
    // A hash that would name another folder is never looked up in the peer cache.
    WriteFile(folder.Child("outside"), "o");
    EXPECT_FALSE(manager.FindFileInCache("../outside", "", found));
}

// A value that is not one digest of its algorithm names no cache file: not one outside the
// cache, nor one of another length inside it.
TEST_P(DownloadCacheTest, AHashValueThatIsNoDigestNamesNoCacheFile) {
    const std::string victim = folder.Child("victim");
    WriteFile(victim, "v");
    const std::string sourceFile = Put(folder.Child("Content1.txt"), 3, 0);
    FileLocation found;
    for (const char* algorithm : {"sha1", "sha256", ""}) {
        SCOPED_TRACE(algorithm);
        EXPECT_FALSE(manager.FindFileInCache("../../victim", algorithm, found));
        EXPECT_FALSE(manager.FindFileInCache("../victim", algorithm, found));
        manager.AddOrTouchPostActionFile(Location(sourceFile), false, "../../copied", algorithm);
        manager.AddOrTouchPostActionFile(Location(sourceFile), true, "../../copied", algorithm);
    }
    WriteFile(downloads + "/ab12", "short");
    EXPECT_FALSE(manager.FindFileInCache("AB12", "sha1", found));
    manager.AddOrTouchPostActionFile(Location(sourceFile), false, "CD34", "sha1");
    EXPECT_EQ(ReadFile(victim), "v");
    EXPECT_FALSE(Exists(folder.Child("copied")));
    EXPECT_EQ(Names(downloads), std::vector<std::string>{"ab12"});
    EXPECT_TRUE(Names(utilities).empty());
    EXPECT_TRUE(Names(peers).empty());
}

TEST_P(DownloadCacheTest, AFileAlreadyCachedIsOnlyTouchedAndAMovedSourceDeleted) {
    const std::string cached = downloads + "/sha256_" + cLower64;
    const std::string source = Put(folder.Child("Content1.txt"), 3, 0);
    manager.AddOrTouchPostActionFile(Location(source), false, cUpper64, "sha256");
    EXPECT_EQ(ReadFile(cached), "xxx");
    EXPECT_TRUE(Exists(source));
    SetTime(cached, cNow - 5 * cDay);
    EXPECT_FALSE(manager.AddOrTouchFile(Location(source), Location(cached), 0, 0, 1,
                                        ClientDownloadManager::MoveSource, TimeInterval::Day(),
                                        TimeInterval::Greatest()));
    EXPECT_EQ(TimeOf(cached), cNow);
    EXPECT_FALSE(Exists(source));
    // No algorithm: nothing cached. A utility goes to its own folder.
    const std::string other = Put(folder.Child("Content2.txt"), 3, 0);
    manager.AddOrTouchPostActionFile(Location(other), false, cUpper40, "");
    manager.AddOrTouchPostActionFile(Location(other), true, cUpper40, "SHA1");
    EXPECT_EQ(Names(downloads), std::vector<std::string>{"sha256_" + cLower64});
    EXPECT_EQ(Names(utilities), std::vector<std::string>{cLower40});
}

// A second process that watches the cache while a large file is copied in never sees the
// file under its hash name shorter than it is, and nothing else is left beside it.
TEST_P(DownloadCacheTest, ACachedCopyAppearsUnderItsNameOnlyWhole) {
    constexpr std::size_t size = 32 * 1048576;
    const std::string source = folder.Child("Content1.txt");
    WriteFile(source, std::string(size, 'x'));
    const std::string cached = downloads + "/sha256_" + cLower64;
    const std::string done = folder.Child("done");
    const pid_t watcher = ::fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0) {
        // Exit status 1: a part of the file was seen; 2: the copy never appeared.
        bool seen = false;
        for (int i = 0; i < 2000000; ++i) {
            struct stat info {};
            if (::stat(cached.c_str(), &info) == 0) {
                if (static_cast<std::size_t>(info.st_size) != size) ::_exit(1);
                seen = true;
            }
            if (seen && ::access(done.c_str(), F_OK) == 0) ::_exit(0);
        }
        ::_exit(seen ? 0 : 2);
    }
    manager.AddOrTouchPostActionFile(Location(source), false, cUpper64, "sha256");
    WriteFile(done, "");
    int status = 0;
    ASSERT_EQ(::waitpid(watcher, &status, 0), watcher);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Names(downloads), std::vector<std::string>{"sha256_" + cLower64});
    struct stat info {};
    ASSERT_EQ(::stat(cached.c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), size);
}

TEST_P(DownloadCacheTest, AFileLargerThanThePeerLimitIsNeverAddedAndNothingMakesRoomForIt) {
    Setting("_ZELClient_Vornhive_DownloadsCacheLimitMB", 1);
    Put(peers + "/old", 1000, 2 * cDay);
    const std::string big = Put(folder.Child("big"), 1048577, 0);
    manager.AddOrTouchVornhiveFile(Location(big), "feed", ClientDownloadManager::MoveSource);
    EXPECT_FALSE(Exists(peers + "/feed"));
    EXPECT_TRUE(Exists(big));
    EXPECT_TRUE(Exists(peers + "/old"));
    // One that fits makes room by age and size first.
    Put(peers + "/older", 1048000, 3 * cDay);
    const std::string small = Put(folder.Child("small"), 1000, 0);
    manager.AddOrTouchVornhiveFile(Location(small), "beef", ClientDownloadManager::CopySource);
    EXPECT_EQ(Names(peers), (std::vector<std::string>{"beef", "old"}));
    EXPECT_TRUE(Exists(small));
}

TEST_P(DownloadCacheTest, TheUtilityAndDownloadCachesKeepTheirNewestAndTheirRecentFiles) {
    Setting("_ZELClient_Download_UtilitiesCacheLimitMB", 1);
    Setting("_ZELClient_Download_DownloadsCacheLimitMB", 1);
    Put(utilities + "/big", 3 * 1048576, 30 * cDay);
    Put(downloads + "/a", 700000, 3600);
    Put(downloads + "/b", 700000, 7200);
    manager.CleanUtilityCache();
    manager.CleanDownloadCache();
    EXPECT_EQ(Names(utilities), std::vector<std::string>{"big"});
    EXPECT_EQ(Names(downloads), (std::vector<std::string>{"a", "b"}));
    // Two days later the older one goes; the newest stays whatever its size.
    SetTime(downloads + "/a", cNow - 2 * cDay);
    SetTime(downloads + "/b", cNow - 3 * cDay);
    manager.CleanDownloadCache();
    EXPECT_EQ(Names(downloads), std::vector<std::string>{"a"});
}

TEST_P(DownloadCacheTest, ThePeerCleanupRemovesByAgeThenBySizeNotBelowTheMinimumAge) {
    Setting("_ZELClient_Vornhive_MinimumCacheDays", 2);
    Setting("_ZELClient_Vornhive_MaximumCacheDays", 10);
    Put(peers + "/ancient", 10, 11 * cDay);
    Put(peers + "/old", 1000, 5 * cDay);
    Put(peers + "/middle", 1000, 4 * cDay);
    Put(peers + "/young", 1000, 1 * cDay);
    Put(peers + "/fresh", 1000, 0);
    // Under the limit: only the age pass.
    EXPECT_TRUE(manager.CleanVornhiveCache(100000));
    EXPECT_EQ(Names(peers), (std::vector<std::string>{"fresh", "middle", "old", "young"}));
    // To 1000 bytes: the two old enough go, the young ones stay, so it does not fit.
    EXPECT_FALSE(manager.CleanVornhiveCache(1000));
    EXPECT_EQ(Names(peers), (std::vector<std::string>{"fresh", "young"}));
}

TEST_P(DownloadCacheTest, EqualTimesGoInListingOrder) {
    std::list<FileItem> files;
    std::uint64_t total = 0;
    for (const char* name : {"c", "a", "b"}) {
        Put(peers + "/" + name, 100, 3 * cDay);
        files.emplace_back(Location(peers + "/" + name));
        total += 100;
    }
    Put(peers + "/z", 100, 4 * cDay);
    files.emplace_back(Location(peers + "/z"));
    total += 100;
    EXPECT_TRUE(CleanLRU(files, 200, total, 0, TimeInterval::Zero(), TimeInterval::Greatest(),
                         Instant(cNow * 1000000LL)));
    EXPECT_EQ(total, 200u);
    // The older file first, then the first listed of the equal ones.
    EXPECT_EQ(Names(peers), (std::vector<std::string>{"a", "b"}));
}

TEST_P(DownloadCacheTest, OnlyPlainFilesAreCountedOrRemoved) {
    Setting("_ZELClient_Download_DownloadsCacheLimitMB", 0);
    fs::create_directories(downloads + "/folder/inner");
    Put(downloads + "/folder/inner/file", 10, 30 * cDay);
    WriteFile(folder.Child("target"), "t");
    fs::create_symlink(folder.Child("target"), downloads + "/link");
    Put(downloads + "/\xff\xfe", 10, 30 * cDay);
    Put(downloads + "/plain", 10, 20 * cDay);
    manager.CleanDownloadCache();
    // The newest plain file stays; the folder, the link and its target are untouched.
    EXPECT_TRUE(fs::exists(downloads + "/folder/inner/file"));
    EXPECT_TRUE(fs::is_symlink(downloads + "/link"));
    EXPECT_TRUE(Exists(folder.Child("target")));
    EXPECT_FALSE(Exists(downloads + "/\xff\xfe"));
    EXPECT_TRUE(Exists(downloads + "/plain"));
}

TEST_P(DownloadCacheTest, TheLoopCleansAtItsFirstPassHourlyAndWhenTheClockGoesBack) {
    Setting("_ZELClient_Download_DownloadsCacheLimitMB", 0);
    std::time_t now = cNow;
    ClientDownloadManager::SetClock([&now] { return Instant(now * 1000000LL); });
    std::uint64_t id = 0;
    bool ended = false;
    const auto pass = [&](const char* name) {
        Put(downloads + "/" + name, 10, 3 * cDay - (now - cNow));
        Put(downloads + "/newest", 10, 2 * cDay - (now - cNow));
        manager.DoClientWork(id, ended);
        return Exists(downloads + "/" + name);
    };
    EXPECT_FALSE(pass("first"));
    now += 1800;
    EXPECT_TRUE(pass("second"));
    now += 1801;
    EXPECT_FALSE(pass("third"));
    now -= 10;
    EXPECT_FALSE(pass("fourth"));
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(ended);
}

// A peer cache that shares and notes what entered it.
class SharingPeerCache : public VornhiveDownloadCache {
public:
    bool IsPeerClientActive() const override { return active; }
    void PeerDownloadFileComplete(std::string_view hash) override { completed.emplace_back(hash); }
    bool active = true;
    std::vector<std::string> completed;
};

TEST_P(DownloadCacheTest, AnActionsRequiredFilesGoToThePeerCacheOnlyWhenSharing) {
    SharingPeerCache peersDouble;
    VornhiveDownloadCache::Install(&peersDouble);
    manager.SetStoragePath(Location(folder.Child("__Download")));
    fs::create_directories(folder.Child("__Download/site-a/7/named"));
    WriteFile(folder.Child("__Download/site-a/7/named/Content1.txt"), "one");
    WriteFile(folder.Child("__Download/site-a/7/named/Content2.txt"), "two");
    DownloadList list;
    list.AddOrdinal("http://origin.invalid/Content1.txt", "3", "sha256:aa11", "Content1.txt", true,
                    false);
    list.AddOrdinal("http://origin.invalid/Content2.txt", "3", "sha256:bb22", "Content2.txt", false,
                    false);
    manager.AddListToVornhiveCache("site-a", 7, list, ClientDownloadManager::CopySource);
    EXPECT_EQ(Names(peers), std::vector<std::string>{"aa11"});
    EXPECT_EQ(ReadFile(peers + "/aa11"), "one");
    EXPECT_EQ(peersDouble.completed, std::vector<std::string>{"aa11"});
    // Again: only touched, not reported; not sharing: nothing.
    manager.AddListToVornhiveCache("site-a", 7, list, ClientDownloadManager::CopySource);
    EXPECT_EQ(peersDouble.completed.size(), 1u);
    peersDouble.active = false;
    fs::remove(peers + "/aa11");
    manager.AddListToVornhiveCache("site-a", 7, list, ClientDownloadManager::CopySource);
    EXPECT_EQ(Names(peers), std::vector<std::string>{});
    VornhiveDownloadCache::Install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Locales, DownloadCacheTest, testing::Values("C.UTF-8", "C"));

} // namespace
