// The package cache over a package directory below a test platform root: learning the directory,
// what the scan reads and leaves out, when the cache is rebuilt, the database's fingerprint, a
// scan that fails part-way, values that outlive a rebuild, and threads that evaluate and clear
// the caches at once.
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/svr4/PackageInspectors.h"
#include "relevance/inspectors/svr4/PackageLookup.h"
#include "relevance/inspectors/svr4/tests/PackageFixture.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// The instance names of the cached packages, sorted.
std::vector<std::string> Instances() {
    const packagedb db = packagedb_of_world();
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < db.GetCount(); ++i)
        names.push_back(db.GetElement(i).Record().instance);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> PatchIds() {
    const packagedb db = packagedb_of_world();
    return std::vector<std::string>(db.GetPatchIdArray().begin(), db.GetPatchIdArray().end());
}

inspector_string Text(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UTF8ToInspectorString(UStringRef<UTF8>(bytes, bytes + text.size()));
}

std::string VersionOf(const std::string& instance) {
    const packagedb db = packagedb_of_world();
    const packageinfo package = package_of_packagedb(Text(instance), db);
    return package.Record().version.value_or("<absent>");
}

using PackageCache = PackageFixture;

TEST_F(PackageCache, WithoutTheAgentsPackageThereIsNoDatabaseUntilItAppears) {
    EXPECT_EQ(RelevanceAnswer("exists pkgdb"), "False");
    EXPECT_THROW(packagedb_of_world(), NoSuchObject);
    AddFolder("SUNWcsr");
    EXPECT_EQ(RelevanceAnswer("exists pkgdb"), "False");
    AddFolder("ZELagent");
    EXPECT_EQ(RelevanceAnswer("exists pkgdb"), "False");

    // no cache clear is needed: every evaluation looks for it until it is there
    MakeDirectory();
    EXPECT_EQ(RelevanceAnswer("exists pkgdb"), "True");
    EXPECT_EQ(RelevanceAnswer("pkginsts of pkginfos of pkgdb"), "ZELagent");
    EXPECT_EQ(std::string(packagedb_of_world().GetPackageDir()), Directory());
}

TEST_F(PackageCache, TheScanReadsOnlyPackagesWithAPkginfoOfAtMost102400BytesAndAKey) {
    MakeDirectory();
    for (const char* hidden : {".hidden", "..dots", ".ZELold"})
        AddPackage(hidden, "NAME=hidden\n");
    const std::string name = "NAME=big\n";
    AddPackage("exactly", name + std::string(102400 - name.size() - 1, 'x') + "\n");
    AddPackage("over", name + std::string(102401 - name.size() - 1, 'x') + "\n");
    AddFolder("nopkginfo");
    AddFile("plainfile", "NAME=plain\n");
    AddPackage("otherkeys", "PKG=otherkeys\nBASEDIR=/opt\n");
    AddPackage("emptylist", "PATCHLIST=\n");
    AddPackage("blanklist", "PATCHLIST=    \n");
    AddPackage("emptyname", "NAME=\n");
    AddPackage("onlylist", "PATCHLIST=111111-01\n");
    AddPackage("CRLF", "NAME=crlf \r\n");

    EXPECT_EQ(Instances(),
              (std::vector<std::string>{"CRLF", "ZELagent", "emptyname", "exactly", "onlylist"}));
    EXPECT_EQ(PatchIds(), std::vector<std::string>{"111111-01"});
}

TEST_F(PackageCache, AChangeIsSeenAfterAnEngineCacheClearOnly) {
    MakeDirectory();
    EXPECT_EQ(Instances(), std::vector<std::string>{"ZELagent"});

    WaitForNextSecond();
    AddPackage("SUNWa", "NAME=a\n");
    EXPECT_EQ(Instances(), std::vector<std::string>{"ZELagent"});
    ClearCaches();
    EXPECT_EQ(Instances(), (std::vector<std::string>{"SUNWa", "ZELagent"}));

    // rebuilt once: later changes wait for the next clear
    WaitForNextSecond();
    AddPackage("SUNWb", "NAME=b\n");
    EXPECT_EQ(Instances(), (std::vector<std::string>{"SUNWa", "ZELagent"}));
}

TEST_F(PackageCache, AfterAClearAnUnchangedDirectoryIsCheckedAtEveryRefreshUntilItChanges) {
    MakeDirectory();
    EXPECT_EQ(VersionOf("ZELagent"), "1.0");

    // a package's own file changes, the package directory does not: nothing is rebuilt
    ClearCaches();
    Rewrite("ZELagent", "NAME=ZEL agent\nVERSION=2.0\n");
    EXPECT_EQ(VersionOf("ZELagent"), "1.0");
    EXPECT_EQ(VersionOf("ZELagent"), "1.0");

    // the next change of the directory is seen without another clear, once
    WaitForNextSecond();
    AddPackage("SUNWa", "NAME=a\n");
    EXPECT_EQ(VersionOf("ZELagent"), "2.0");
    EXPECT_EQ(Instances(), (std::vector<std::string>{"SUNWa", "ZELagent"}));
    WaitForNextSecond();
    AddPackage("SUNWb", "NAME=b\n");
    EXPECT_EQ(Instances(), (std::vector<std::string>{"SUNWa", "ZELagent"}));
}

TEST_F(PackageCache, AnIdListedByTwoPackagesIsStoredOnceWithTheTextOfThePackageReadFirst) {
    MakeDirectory();
    AddPackage("SUNWa", "PATCHLIST=222222-01 111111-01\n");
    AddPackage("SUNWb", "PATCHLIST=111111-01 333333-01 222222-01\n");
    const packagedb db = packagedb_of_world();
    EXPECT_EQ(PatchIds(), (std::vector<std::string>{"111111-01", "222222-01", "333333-01"}));
    // the stored id is the text of the first of the two packages in cache order
    const std::string_view stored = *db.Generation()->FindPatchId("111111-01");
    for (std::uint32_t i = 0; i < db.GetCount(); ++i) {
        const pkginfoItem& record = db.GetElement(i).Record();
        if (!record.patchList) continue;
        const auto& list = *record.patchList;
        EXPECT_NE(std::find_if(list.begin(), list.end(),
                               [&](std::string_view id) { return id.data() == stored.data(); }),
                  list.end())
            << record.instance;
        break;
    }
}

TEST_F(PackageCache, TheFingerprintIsTheDirectoryThenItsChangeTime) {
    MakeDirectory();
    const packagedb db = packagedb_of_world();
    struct stat status {};
    ASSERT_EQ(::stat(Directory().c_str(), &status), 0);
    const auto changeTime = static_cast<std::uint32_t>(status.st_ctime);
    EXPECT_EQ(db.GetPackageDirChangeTime(), changeTime);

    Fingerprinter expected;
    const std::string path = Directory();
    Fingerprint_Byte_Range(&expected, path.data(), path.data() + path.size());
    Fingerprint_Byte_Range(&expected, &changeTime, &changeTime + 1);
    Fingerprinter actual;
    actual << db;
    EXPECT_EQ(actual.Sum(), expected.Sum());
    EXPECT_EQ(actual.Bits(), expected.Bits());

    // another change time gives another fingerprint
    WaitForNextSecond();
    AddPackage("SUNWa", "NAME=a\n");
    ClearCaches();
    Fingerprinter changed;
    changed << packagedb_of_world();
    EXPECT_NE(changed.Sum(), actual.Sum());
}

// The interruption of an evaluation that must stop.
struct Interrupted : std::exception {};

// A host context that stops every evaluation at its first check.
class InterruptingContext : public InspectorContext, public InspectorInterrupter {
public:
    bool TooSoon() const override { return false; }
    void ThrowInterruptingEvent() const override { throw Interrupted(); }
};

class PackageCacheScan : public PackageFixture {
protected:
    void AddMany(const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i)
            AddPackage(prefix + std::to_string(i), "NAME=" + prefix + "\nVERSION=1\n");
    }
};

TEST_F(PackageCacheScan, AnInterruptedFirstScanCachesNothingAndLetsTheInterruptionThrough) {
    MakeDirectory();
    AddMany("SUNWp", 40);
    {
        InterruptingContext context;
        const InspectorContextMaintainer installed(&context);
        EXPECT_THROW(packagedb_of_world(), Interrupted);
        // nothing was put in place, and the next refresh tries again
        EXPECT_THROW(packagedb_of_world(), Interrupted);
    }
    EXPECT_EQ(Instances().size(), 41u);
}

TEST_F(PackageCacheScan, AnInterruptedRebuildKeepsThePreviousCacheUntilARebuildCompletes) {
    MakeDirectory();
    AddMany("SUNWp", 40);
    const packagedb before = packagedb_of_world();
    ASSERT_EQ(before.GetCount(), 41u);

    WaitForNextSecond();
    AddMany("SUNWq", 40);
    ClearCaches();
    {
        InterruptingContext context;
        const InspectorContextMaintainer installed(&context);
        EXPECT_THROW(packagedb_of_world(), Interrupted);
    }
    EXPECT_EQ(before.GetCount(), 41u);
    EXPECT_EQ(VersionOf("SUNWp0"), "1");
    // no further cache clear is needed: the change is still to be read
    EXPECT_EQ(Instances().size(), 81u);
}

TEST_F(PackageCacheScan, AValueHeldAcrossARebuildReadsTheCacheItWasMadeFrom) {
    MakeDirectory();
    AddPackage("SUNWa", "NAME=a\nVERSION=1\nPATCHLIST=111111-01 111111-02\n");
    packagedb_of_world();
    // after a clear, an unchanged directory leaves the next refresh free to rebuild
    ClearCaches();
    const packagedb first = packagedb_of_world();
    const packageinfo held = package_of_packagedb(Text("SUNWa"), first);
    const patch heldPatch = patch_of_packagedb(Text("111111"), first);

    WaitForNextSecond();
    AddPackage("SUNWb", "NAME=b\n");
    const packagedb second = packagedb_of_world();
    EXPECT_EQ(second.GetCount(), 3u);

    EXPECT_EQ(held.Record().instance, "SUNWa");
    EXPECT_EQ(held.Record().version, "1");
    EXPECT_EQ(heldPatch.Ids().size(), 2u);
    EXPECT_EQ(heldPatch.First(), "111111-01");
    EXPECT_EQ(first.GetCount(), 2u);
    EXPECT_EQ(first.GetPatchId(1), "111111-02");
}

// A host context whose first interruption check, which a scan makes, holds that scan until the
// test lets it go or half a second has passed, so that another thread acts while a build runs.
class PausingContext : public InspectorContext, public InspectorInterrupter {
public:
    bool TooSoon() const override {
        if (!paused.exchange(true)) {
            inside.set_value();
            released.wait_for(std::chrono::milliseconds(500));
        }
        return true;
    }
    void ThrowInterruptingEvent() const override {}

    // Waits until the scan is held.
    void WaitUntilInside() { inside.get_future().wait(); }
    void Release() { release.set_value(); }

private:
    mutable std::atomic<bool> paused{false};
    mutable std::promise<void> inside;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
};

// Runs a refresh on a thread of its own whose scan PausingContext holds; the count it saw, once
// joined.
class HeldBuild {
public:
    HeldBuild()
        : thread([this] {
              const InspectorContextMaintainer installed(&context);
              count = packagedb_of_world().GetCount();
          }) {
        context.WaitUntilInside();
    }
    std::uint32_t Finish() {
        context.Release();
        thread.join();
        return count;
    }

private:
    PausingContext context;
    std::uint32_t count = 0;
    std::thread thread;
};

TEST_F(PackageCacheScan, ARefreshWaitsForTheBuildThatAnotherThreadIsRunning) {
    MakeDirectory();
    AddMany("SUNWp", 40);
    HeldBuild first;
    // the first build is under way on the other thread: this refresh waits for it instead of
    // finding no cache
    std::uint32_t seen = 0;
    EXPECT_NO_THROW(seen = packagedb_of_world().GetCount());
    EXPECT_EQ(first.Finish(), 41u);
    EXPECT_EQ(seen, 41u);
}

TEST_F(PackageCacheScan, ACacheClearDuringABuildIsKeptForTheNextRefresh) {
    MakeDirectory();
    AddMany("SUNWp", 40);
    HeldBuild first;
    ClearCaches();
    EXPECT_EQ(first.Finish(), 41u);
    // the clear came after the build had begun: the next refresh looks at the directory again
    WaitForNextSecond();
    AddPackage("SUNWlate", "NAME=late\n");
    EXPECT_EQ(Instances().size(), 42u);
}

// The engine lets threads evaluate at once and any of them clear the caches: readers that hold
// values while rebuilds come and go always see one whole generation.
TEST_F(PackageCacheScan, ThreadsEvaluateWhileAnotherClearsTheCachesAndPackagesArrive) {
    MakeDirectory();
    AddMany("SUNWp", 50);
    // the registry links on the main thread, as a host has it linked before workers evaluate
    ASSERT_EQ(RelevanceAnswer("number of pkginfos of pkgdb"), "51");
    std::atomic<bool> stop{false};
    std::atomic<int> inconsistent{0};
    std::atomic<int> evaluations{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            while (!stop.load()) {
                if (t % 2 == 0) {
                    // every package but the agent's has version 1
                    const std::string answer = RelevanceAnswer(
                        "(number of pkginfos of pkgdb, "
                        "number of pkginfos whose (version of it = \"1\") of pkgdb)");
                    const std::size_t comma = answer.find(", ");
                    if (comma == std::string::npos || std::stoi(answer.substr(0, comma)) < 51 ||
                        std::stoi(answer.substr(comma + 2)) < 50) {
                        if (inconsistent++ == 0) ADD_FAILURE() << answer;
                    }
                } else {
                    const packagedb db = packagedb_of_world();
                    std::uint32_t versions = 0;
                    for (std::uint32_t i = 0; i < db.GetCount(); ++i)
                        versions += db.GetElement(i).Record().version == "1" ? 1 : 0;
                    if (versions + 1 != db.GetCount()) ++inconsistent;
                }
                ++evaluations;
            }
        });
    }
    for (int round = 0; round < 3; ++round) {
        WaitForNextSecond();
        AddMany("SUNWr" + std::to_string(round) + "x", 10);
        ClearCaches();
    }
    WaitForNextSecond();
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(inconsistent.load(), 0);
    EXPECT_GT(evaluations.load(), 0);
    EXPECT_EQ(Instances().size(), 81u);
}

} // namespace
