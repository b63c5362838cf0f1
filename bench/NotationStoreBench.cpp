// Saving and restoring a site's notations through the agent's notation store: 1,000 and 10,000
// records spread over 10 content files. Each save rewrites every record (all of them changed)
// in the site's save transaction; each restore drops the site object and loads it again, reading
// every record back from the site database. Reported: time per round, records per second and
// the peak resident memory of the round (VmHWM, reset before each benchmark).
#include "ToolComparison.h"

#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/SiteNotationStore.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/notation/NotationStore.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int cFiles = 10;
constexpr std::uint64_t cComputerId = 1;

std::string PathText(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

// The peak resident set of the process in kB ("VmHWM" of /proc/self/status), 0 when unknown.
double PeakResidentKB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
    return 0;
}

// Starts a new peak: the kernel sets the peak back to the current resident set.
void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct CountingRestore final : NotationRestoreTarget {
    void RestoreAdvice(MessageFile&, std::uint32_t, const PersistentMessageLocationData&,
                       const InspectionFingerprint&, std::uint64_t, bool, bool) override {
        ++restored;
    }
    bool FileChanged(MessageFile&) override { return false; }
    void RereadThroughMerge(MessageFile&, bool) override {}
    std::uint64_t restored = 0;
};

// A data folder with the action site and, per record count, a site of 10 content files.
class NotesSites {
public:
    NotesSites() : folder_("notation-bench") {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder_.Path())));
        ::mkdir(PathText(StoragePath::GetDataLocation()).c_str(), 0700);
        InstallSiteNotationStore(&restore);
        SiteType master;
        master.SetMasterActionType();
        actionSite = Site::CreateSite(master, URL(U8("http://relay:52311/actionsite")),
                                      U8("actionsite"), U8(""));
    }
    ~NotesSites() {
        Site::DestroyAll();
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoredNotationFile::Uninstall();
    }

    static std::string Name(int records) { return "notes" + std::to_string(records); }

    // The site of `records` notations, made (with its files) on first use.
    Site& TheSite(int records) {
        const std::string name = Name(records);
        if (Site* site = Site::FindSiteWithName(StdToUTF8Ref(name))) return *site;
        if (made_.count(records)) return *Site::Load(StdToUTF8Ref(name), actionSite, cComputerId);
        made_.insert(records);
        Site* site = Site::CreateSite(SiteType(true, 0, U8(""), U8("notes"), false),
                                      URL(StdToUTF8Ref("http://relay:52311/cgi-bin/sites/" + name)),
                                      StdToUTF8Ref(name), U8("ops@example.com"));
        for (int i = 0; i < cFiles; ++i) {
            const std::string path =
                PathText(site->m_siteFolder) + "/content-" + std::to_string(i) + ".zqv";
            std::ofstream(path) << "x";
            site->AddMessageFile(FileLocation(StdToUTF8Ref(path)))
                ->SetStored(1, Instant(1700000000LL * 1000000));
        }
        return *site;
    }

    // Writes the site's `records` notations over its files (all of them changed, stamped with
    // `round`) and saves the site.
    void WriteAndSave(int records, std::uint32_t round) {
        Site& site = TheSite(records);
        const int perFile = records / cFiles;
        std::uint64_t id = 1;
        for (MessageFileLoop loop(&site); loop; ++loop) {
            NotationFile& store = loop->GetNotationFile();
            for (int i = 0; i < perFile; ++i, ++id) {
                const auto index = static_cast<std::uint32_t>(i);
                Notation notation(id, {MessageFlag::leaf, index, index + 1, 0});
                notation.SetReportSequence(round);
                store.Write(notation, index);
            }
        }
        site.Save(0, cComputerId);
    }

    Site* actionSite = nullptr;
    CountingRestore restore;

private:
    benchtools::BenchFolder folder_;
    std::set<int> made_;
};

NotesSites& Fixture() {
    static NotesSites fixture;
    return fixture;
}

void Report(benchmark::State& state, int records) {
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(records) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_rss_kB"] = PeakResidentKB();
}

void BM_SaveNotations(benchmark::State& state) {
    NotesSites& fixture = Fixture();
    const int records = static_cast<int>(state.range(0));
    fixture.WriteAndSave(records, 0);
    ResetPeakResident();
    std::uint32_t round = 0;
    for (auto _ : state)
        fixture.WriteAndSave(records, ++round);
    Report(state, records);
}
BENCHMARK(BM_SaveNotations)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RestoreNotations(benchmark::State& state) {
    NotesSites& fixture = Fixture();
    const int records = static_cast<int>(state.range(0));
    fixture.WriteAndSave(records, 0);
    ResetPeakResident();
    for (auto _ : state) {
        state.PauseTiming();
        delete &fixture.TheSite(records);
        fixture.restore.restored = 0;
        state.ResumeTiming();
        const Site* site =
            Site::Load(StdToUTF8Ref(NotesSites::Name(records)), fixture.actionSite, cComputerId);
        if (!site || fixture.restore.restored != static_cast<std::uint64_t>(records))
            state.SkipWithError("restore failed");
    }
    Report(state, records);
}
BENCHMARK(BM_RestoreNotations)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
