// Background evaluation passes over an action site of 1,000 and 10,000 content messages (100 per
// file, each with its own relevance clause from a mix of arithmetic, comparison and string
// clauses), with an unlimited budget: the first pass (every file merged into the advice list and
// every message evaluated), a second pass (nothing due), and a pass after every fingerprint was
// invalidated and every file made due again. Reported: milliseconds and messages per second of
// each pass, the peak resident memory (VmHWM), the resident memory per message after the first
// pass, and what 100 more passes added to the peak. Beside the first pass: ovk evaluating the same
// relevance texts from a question file, in messages per CPU-second of each ("x_ovk" is the pass's
// rate over ovk's: 1 is as fast). No external tool evaluates this content.
#include "ToolComparison.h"
#include "agent/sites/content/tests/NotationFileDouble.h"

#include "agent/main/AgentBackgroundServices.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationFile.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

constexpr int cPerFile = 100;

std::string PathText(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct NoNotations final : NotationFileDouble {
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation&, std::uint32_t) override {}
    void Write(const Notation&, std::uint32_t) override {}
};

// The agent's guards without the options store: side-lining stays off, so every pass reads.
struct BenchServices final : AgentBackgroundServices {
    BenchServices() : AgentBackgroundServices([] { return Instant::Now(); }) {}
    bool SideLineOptimization() override { return false; }
};

// One message's clause: a mix, so that no two neighbours share a parse.
std::string Clause(int i) {
    switch (i % 4) {
    case 0:
        return std::to_string(i) + " mod 7 = " + std::to_string(i % 7);
    case 1:
        return "(" + std::to_string(i) + " * 3) > " + std::to_string(i * 2);
    case 2:
        return "\"message" + std::to_string(i) + "\" = \"message" + std::to_string(i) + "\"";
    default:
        return "not (" + std::to_string(i) + " = " + std::to_string(i + 1) + ")";
    }
}

std::string ContentFile(int first) {
    std::string text = "Content-Type: multipart/digest; boundary=\"part\"\r\n\r\n";
    for (int i = first; i < first + cPerFile; ++i)
        text += "--part\r\nContent-Type: text/plain\r\nX-Dravin-ID: " + std::to_string(i + 1) +
                "\r\nX-Relevant-When: " + Clause(i) + "\r\n\r\nmessage " + std::to_string(i) +
                "\r\n";
    return text + "--part--\r\n";
}

class BackgroundWorld {
    // The advice list reaches the managers; the benchmark measures none of them.
    QuietManagers managers_;

public:
    BackgroundWorld() : folder_("background-bench") {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder_.Path())));
        ::mkdir(PathText(StoragePath::GetDataLocation()).c_str(), 0700);
        NotationFile::SetFactory([](MessageFile&) -> std::unique_ptr<NotationFile> {
            return std::make_unique<NoNotations>();
        });
        BackgroundServices::Install(&services_);
    }
    ~BackgroundWorld() {
        AdvicePool::DestroyAll();
        ContentAdviceList::ReleaseAll();
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        BackgroundServices::Install(nullptr);
    }

    // A new action site of `messages` messages; one world serves every run, each run deleting its
    // site at the end.
    Site& MakeSite(int messages) {
        const std::string name = "background" + std::to_string(messages);
        Site* site = Site::CreateSite(SiteType(true, 0, U8(""), U8(""), false),
                                      URL(StdToUTF8Ref("http://relay:52311/cgi-bin/" + name)),
                                      StdToUTF8Ref(name), U8("ops@example.com"));
        for (int first = 0; first < messages; first += cPerFile) {
            const std::string path =
                PathText(site->m_siteFolder) + "/content-" + std::to_string(first) + ".zqv";
            std::ofstream(path, std::ios::binary) << ContentFile(first);
            site->AddMessageFile(FileLocation(StdToUTF8Ref(path)));
        }
        return *site;
    }

private:
    benchtools::BenchFolder folder_;
    BenchServices services_;
};

double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ChildrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One whole pass; its milliseconds, and its CPU seconds in `cpu` when given.
double Pass(double* cpu = nullptr) {
    AdvicePool& pool = AdvicePool::The();
    const double cpuStart = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    pool.DoBackgroundAdviceEvaluation(TimeInterval::Greatest());
    while (!pool.BackGroundAdviceEvaluationAtFirstSite())
        pool.DoBackgroundAdviceEvaluation(TimeInterval::Greatest());
    if (cpu) *cpu = ProcessCpuSeconds() - cpuStart;
    return benchtools::Seconds(std::chrono::steady_clock::now() - start) * 1000;
}

// ovk's messages per CPU-second over the same clauses, one question each, as a script runs it.
double OvkMessagesPerCpuSecond(int messages) {
    const benchtools::TemporaryInputFile questions("background-bench-ovk", "questions.txt",
                                                   [&](std::ofstream& out) {
                                                       for (int i = 0; i < messages; ++i)
                                                           out << "Q: " << Clause(i) << "\n";
                                                   });
    benchtools::RunIntoPipe({OVK_PROGRAM, questions.Path()});
    const double before = ChildrenCpuSeconds();
    constexpr int runs = 5;
    for (int run = 0; run < runs; ++run)
        benchtools::RunIntoPipe({OVK_PROGRAM, questions.Path()});
    return messages * runs / (ChildrenCpuSeconds() - before);
}

void BM_BackgroundPasses(benchmark::State& state) {
    const int messages = static_cast<int>(state.range(0));
    static BackgroundWorld world;
    for (auto _ : state) {
        AdvicePool::The();
        const double before = benchtools::StatusKB("VmRSS:");
        ResetPeakResident();
        Site& site = world.MakeSite(messages);
        double firstCpu = 0;
        const double first = Pass(&firstCpu);
        const double afterFirst = benchtools::StatusKB("VmHWM:");
        const double second = Pass();
        ContentAdviceList::TheAdviceList().InvalidateFingerprints();
        for (MessageFileLoop loop(&site); loop; ++loop)
            loop->m_resetPeriod = true;
        const double invalidated = Pass();
        const double peak = benchtools::StatusKB("VmHWM:");
        for (int i = 0; i < 100; ++i)
            Pass();
        const double afterMore = benchtools::StatusKB("VmHWM:");
        state.SetIterationTime((first + second + invalidated) / 1000);
        state.counters["entries"] = ContentAdviceList::TheAdviceList().Count();
        state.counters["first_ms"] = first;
        state.counters["first_msgs_per_s"] = messages / (first / 1000);
        const double cpuRate = messages / firstCpu;
        state.counters["first_msgs_per_cpu_s"] = cpuRate;
        const double ovkRate = OvkMessagesPerCpuSecond(messages);
        state.counters["ovk_msgs_per_cpu_s"] = ovkRate;
        state.counters["x_ovk"] = cpuRate / ovkRate;
        state.counters["second_ms"] = second;
        state.counters["second_msgs_per_s"] = messages / (second / 1000);
        state.counters["invalidated_ms"] = invalidated;
        state.counters["invalidated_msgs_per_s"] = messages / (invalidated / 1000);
        state.counters["peak_rss_kB"] = peak;
        state.counters["kB_per_msg"] = (afterFirst - before) / messages;
        state.counters["kB_added_by_100_passes"] = afterMore - peak;
        // The next run walks only its own site.
        AdvicePool::DeleteSite(site);
    }
}

BENCHMARK(BM_BackgroundPasses)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
