// Saving and loading a site of 10,000 content files in the site database, beside the sqlite3
// shell doing the same row work on the same database: writing the 10,000 file rows and the site
// row in one transaction, and reading the file rows back in id order. Ours also computes the
// check values, checks that each content file exists and builds the file objects; the notation
// store is a stand-in that holds no notations.
#include "ToolComparison.h"
#include "agent/sites/content/tests/NotationFileDouble.h"

#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationFile.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int cFiles = 10000;
constexpr std::uint64_t cComputerId = 1;

// A notation store without notations.
class EmptyNotationStore final : public NotationFileDouble {
public:
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation&, std::uint32_t) override {}
    void Write(const Notation&, std::uint32_t) override {}
    void RestoreNotations(DataReceiver&, std::uint32_t, AdviceList&) override {}
    void WriteNotations(std::uint32_t, bool) override {}
};

std::string PathOf(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

std::string FileName(int i) {
    return "content-" + std::to_string(100000 + i) + ".zqv";
}

// The data folder with the action site and the site "bench" of 10,000 files, saved once.
class BenchSite {
public:
    BenchSite() : folder_("site-bench") {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder_.Path())));
        ::mkdir(PathOf(StoragePath::GetDataLocation()).c_str(), 0700);
        NotationFile::SetFactory([](MessageFile&) -> std::unique_ptr<NotationFile> {
            return std::make_unique<EmptyNotationStore>();
        });
        SiteType master;
        master.SetMasterActionType();
        actionSite = Site::CreateSite(master, URL(U8("http://relay:52311/actionsite")),
                                      U8("actionsite"), U8(""));
        Site* site = Site::CreateSite(SiteType(true, 0, U8(""), U8("bench"), false),
                                      URL(U8("http://relay:52311/cgi-bin/sites/bench")),
                                      U8("bench"), U8("ops@example.com"));
        const std::string siteFolder = PathOf(site->m_siteFolder);
        for (int i = 0; i < cFiles; ++i) {
            const std::string path = siteFolder + "/" + FileName(i);
            std::ofstream(path) << "x";
            MessageFile* file = site->AddMessageFile(FileLocation(StdToUTF8Ref(path)));
            file->SetStored(1000 + i, Instant((1700000000LL + i) * 1000000));
        }
        site->Save(cComputerId);
    }
    ~BenchSite() {
        Site::DestroyAll();
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        NotationFile::SetFactory({});
    }

    Site& TheSite() {
        Site* site = Site::FindSiteWithName(U8("bench"));
        return site ? *site : *Site::Load(U8("bench"), actionSite, cComputerId);
    }
    std::string Database() const { return PathOf(StoragePath::GetSiteDataDbLocation()); }
    const std::string& Folder() const { return folder_.Path(); }

    Site* actionSite = nullptr;

private:
    benchtools::BenchFolder folder_;
};

BenchSite& Fixture() {
    static BenchSite fixture;
    return fixture;
}

// The sqlite3 shell's script of the same writes: the file rows replaced, the site row rewritten.
std::string SaveScript(const std::string& folder) {
    const std::string path = folder + "/save.sql";
    std::ofstream out(path);
    out << "BEGIN;\nDELETE FROM MESSAGEFILE_INFO WHERE Site_Name = 'bench';\n";
    for (int i = 0; i < cFiles; ++i)
        out << "INSERT INTO MESSAGEFILE_INFO VALUES ('bench', '" << FileName(i) << "', " << i + 1
            << ", " << 1000 + i << ", " << 1700000000 + i << ", 0);\n";
    out << "UPDATE SITEDATA_INFO SET CheckValue = CheckValue + 0 WHERE SiteName = 'bench';\n"
           "COMMIT;\n";
    return path;
}

void BM_SaveSite(benchmark::State& state) {
    BenchSite& fixture = Fixture();
    Site& site = fixture.TheSite();
    const double ours = benchtools::TimeOurs(state, [&] {
        site.Save(0, cComputerId);
        return site.m_changed;
    });
    const std::string script = SaveScript(fixture.Folder());
    benchtools::ReportTool(state, "sqlite3",
                           benchtools::TimeCommand("sqlite3 '" + fixture.Database() + "' < '" +
                                                       script + "' > /dev/null",
                                                   state.iterations()),
                           ours);
    site.Save(0, cComputerId);
}
BENCHMARK(BM_SaveSite)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadSite(benchmark::State& state) {
    BenchSite& fixture = Fixture();
    fixture.TheSite().Save(0, cComputerId);
    double seconds = 0;
    for (auto _ : state) {
        delete &fixture.TheSite();
        const auto start = std::chrono::steady_clock::now();
        Site* site = Site::Load(U8("bench"), fixture.actionSite, cComputerId);
        seconds += benchtools::Seconds(std::chrono::steady_clock::now() - start);
        if (!site || site->MessageFileCount() != cFiles) state.SkipWithError("load failed");
    }
    const double ours = seconds / static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours;
    benchtools::ReportTool(
        state, "sqlite3",
        benchtools::TimeCommand("sqlite3 '" + fixture.Database() +
                                    "' \"SELECT File_Name, File_Id, File_Size, File_Date, "
                                    "File_Bits FROM MESSAGEFILE_INFO WHERE Site_Name = 'bench' "
                                    "ORDER BY File_Id\" > /dev/null",
                                state.iterations()),
        ours);
}
BENCHMARK(BM_LoadSite)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
