// Listings of the agent's own state in relevance, over a large site: "names of settings of client"
// over a settings file of 10,000 client settings (beside 1,000 of other sections), read through
// the agent's setting store, and "ids of dravins of site" over an action site of 10,000 content
// messages (100 files) merged into the advice list, read through the agent's content-message
// reader. Each is timed beside a peer that lists the same from the same files in the same run:
// awk printing the names of the client's valued sections from the settings file, and grep and cut
// printing the ids from the content files ("ratio" is the peer's time over ours: above 1, we are
// faster). The engine's answers are counted, so that a short listing cannot pass for a fast one.
#include "ToolComparison.h"
#include "agent/sites/content/tests/NotationFileDouble.h"

#include "agent/main/AgentBackgroundServices.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/UnixSettingStore.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/DravinReader.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationFile.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "relevance/engine/contexts/InspectorSettingsContext.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/registry/InspectorContext.h"

#include <sys/stat.h>

#include <cstdio>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int cSettings = 10000;
constexpr int cOtherSettings = 1000;
constexpr int cMessages = 10000;
constexpr int cPerFile = 100;
const std::string cSiteName = "listing";

std::string PathText(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

struct NoNotations final : NotationFileDouble {
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation&, std::uint32_t) override {}
    void Write(const Notation&, std::uint32_t) override {}
};

struct BenchServices final : AgentBackgroundServices {
    BenchServices() : AgentBackgroundServices([] { return Instant::Now(); }) {}
    bool SideLineOptimization() override { return false; }
};

// One message's clause: a mix, so that the site is not one relevance repeated.
std::string Clause(int i) {
    switch (i % 3) {
    case 0:
        return std::to_string(i) + " mod 7 = " + std::to_string(i % 7);
    case 1:
        return "\"message" + std::to_string(i) + "\" = \"message" + std::to_string(i) + "\"";
    default:
        return "not (" + std::to_string(i) + " = " + std::to_string(i + 1) + ")";
    }
}

std::string ContentFile(int first) {
    std::string text = "Content-Type: multipart/digest; boundary=\"part\"\r\n\r\n";
    for (int i = first; i < first + cPerFile; ++i)
        text += "--part\r\nContent-Type: text/plain\r\nX-Dravin-ID: " + std::to_string(i + 1) +
                "\r\nX-Relevant-When: " + Clause(i) + "\r\nSubject: Message " + std::to_string(i) +
                "\r\n\r\nmessage " + std::to_string(i) + "\r\n";
    return text + "--part--\r\n";
}

// The sites, the content messages and the settings of the agent, as the inspectors reach them.
class ListingContext : public InspectorContext,
                       public InspectorStorageContext,
                       public InspectorSiteContext,
                       public InspectorSettingsContext,
                       public InspectorDravinContext {
public:
    ListingContext() {
        GetExecutableLocation = &StoragePath::GetExecutableLocation;
        GetSiteList = &SiteMapHolder::List;
        FillDravinReaders(*this);
        GetEvaluatingDravinRelevance = [] { return false; };
    }
    SettingStore<UnixSettingIterator>& GetInspectorSettingStore() const override {
        return UnixPlatform::ZELSettingStore();
    }
    SettingStore<UnixSettingIterator>& GetInspectorSitesStore() const override {
        return UnixPlatform::ZELSitesStore();
    }
    SettingStore<UnixSettingIterator>& Settings() const override {
        return UnixPlatform::ZELSettingStore();
    }
};

// The storage folder with the settings file and the action site, set up once.
class ListingWorld {
    QuietManagers managers_;

public:
    ListingWorld() : folder_("agent-state-listing") {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder_.Path())));
        // "client" is the running program: this benchmark stands in for the agent.
        StoragePath::SetExecutableLocation(
            FileLocation(StdToUTF8Ref(fs::read_symlink("/proc/self/exe").string())));
        ::mkdir(PathText(StoragePath::GetDataLocation()).c_str(), 0700);
        NotationFile::SetFactory([](MessageFile&) -> std::unique_ptr<NotationFile> {
            return std::make_unique<NoNotations>();
        });
        BackgroundServices::Install(&services_);
        WriteSettings();
        MakeSite();
    }
    ~ListingWorld() {
        AdvicePool::DestroyAll();
        ContentAdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        BackgroundServices::Install(nullptr);
    }

    const std::string& SettingsFile() const { return settingsFile_; }
    const std::string& SiteFolder() const { return siteFolder_; }

private:
    // The client's settings and those of another section, written in one rewrite of the file.
    void WriteSettings() {
        settingsFile_ = folder_.Path() + "/zelclient.config";
        std::ofstream{settingsFile_};
        ConfigFilePaths paths;
        paths.client = settingsFile_;
        for (std::string* other : {&paths.relay, &paths.pluginPortal, &paths.server,
                                   &paths.reportsServer, &paths.webUIService})
            *other = folder_.Path() + "/none.config";
        UseConfigFiles(paths);
        auto& store = UnixPlatform::ZELSettingStore();
        const Instant date(1765000000000000);
        RegWriteBatch batch;
        for (int i = 0; i < cSettings; ++i)
            store.Set(U8("Client"), StdToUTF8Ref("_Listing_Setting" + std::to_string(i)),
                      StdToUTF8Ref("value " + std::to_string(i)), date, nullptr);
        for (int i = 0; i < cOtherSettings; ++i)
            store.Set(U8("Administrators"), StdToUTF8Ref("user" + std::to_string(i)), U8("Allow"),
                      date, nullptr);
        if (!batch.Commit()) throw std::runtime_error("cannot write the settings file");
    }

    // The action site, its files merged into the advice list by one background pass.
    void MakeSite() {
        Site* site = Site::CreateSite(SiteType(true, 0, U8(""), U8(""), false),
                                      URL(StdToUTF8Ref("http://relay:52311/cgi-bin/" + cSiteName)),
                                      StdToUTF8Ref(cSiteName), U8("ops@example.com"));
        siteFolder_ = PathText(site->m_siteFolder);
        for (int first = 0; first < cMessages; first += cPerFile) {
            const std::string path = siteFolder_ + "/content-" + std::to_string(first) + ".zqv";
            std::ofstream(path, std::ios::binary) << ContentFile(first);
            site->AddMessageFile(FileLocation(StdToUTF8Ref(path)));
        }
        AdvicePool& pool = AdvicePool::The();
        pool.DoBackgroundAdviceEvaluation(TimeInterval::Greatest());
        while (!pool.BackGroundAdviceEvaluationAtFirstSite())
            pool.DoBackgroundAdviceEvaluation(TimeInterval::Greatest());
    }

    benchtools::BenchFolder folder_;
    BenchServices services_;
    std::string settingsFile_;
    std::string siteFolder_;
};

ListingWorld& World() {
    static ListingWorld world;
    return world;
}

struct DeleteExpression {
    void operator()(InspectorExpression* expression) const {
        Delete_Inspector_Expression(expression);
    }
};

// The clause bound once in the context; each call evaluates it and answers the number of values.
class Listing {
public:
    Listing(ListingContext& context, const std::string& clause)
        : expression_(Create_New_Inspector_Expression(&context)) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(clause.data());
        Add_Text_To_Inspector_Expression(expression_.get(),
                                         UStringRef<UTF8>(bytes, bytes + clause.size()));
        End_Text_Of_Inspector_Expression(expression_.get());
    }
    std::size_t operator()() {
        std::size_t values = 0;
        for (const void* value = First_Value_Of_Inspector_Expression(expression_.get());
             value != nullptr; value = Next_Value_Of_Inspector_Expression(expression_.get()))
            ++values;
        return values;
    }

private:
    std::unique_ptr<InspectorExpression, DeleteExpression> expression_;
};

// The number of lines the shell command prints.
std::size_t LinesOf(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    std::size_t lines = 0;
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        lines += c == '\n';
    ::pclose(pipe);
    return lines;
}

// Times the clause and the peer's command over the same state, and checks that both list as
// many values as there are.
void CompareListing(benchmark::State& state, const std::string& clause, const std::string& tool,
                    const std::string& command, std::size_t expected) {
    World();
    ListingContext context;
    Listing listing(context, clause);
    const std::size_t values = listing();
    if (values != expected) {
        state.SkipWithError((clause + " gave " + std::to_string(values) + " values").c_str());
        return;
    }
    const std::size_t peerLines = LinesOf(command);
    if (peerLines != expected) {
        state.SkipWithError((tool + " listed " + std::to_string(peerLines) + " lines").c_str());
        return;
    }
    benchtools::CompareWithCommand(state, tool, command + " > /dev/null",
                                   [&listing] { return listing(); });
    state.counters["values"] = static_cast<double>(values);
}

void BM_NamesOfSettingsOfClient(benchmark::State& state) {
    const std::string command =
        "awk -F ' = ' '/^\\[/ { name = \"\" } "
        "/^\\[Software\\\\Tarnel\\\\Morvane\\\\Settings\\\\Client\\\\[^\\\\]*\\]$/ "
        "{ name = $0; sub(/^\\[Software\\\\Tarnel\\\\Morvane\\\\Settings\\\\Client\\\\/, \"\", "
        "name); "
        "sub(/\\]$/, \"\", name); next } "
        "name != \"\" && $1 ~ /^value *$/ { print name }' '" +
        World().SettingsFile() + "'";
    CompareListing(state, "names of settings of client", "awk", command, cSettings);
}
BENCHMARK(BM_NamesOfSettingsOfClient)->Unit(benchmark::kMillisecond);

void BM_IdsOfDravinsOfSite(benchmark::State& state) {
    const std::string command =
        "grep -h '^X-Dravin-ID: ' '" + World().SiteFolder() + "'/content-*.zqv | cut -c14-";
    CompareListing(state, "ids of dravins of site \"" + cSiteName + "\"", "grep", command,
                   cMessages);
}
BENCHMARK(BM_IdsOfDravinsOfSite)->Unit(benchmark::kMillisecond);

} // namespace
