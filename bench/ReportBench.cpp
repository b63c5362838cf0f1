// Report building: a full report of one site with 10,000 state lines and a 1 MiB property results
// file copied in, written to its work file; and the question-result merges over a 1 MiB results
// file against the results sent last (1 in 20 properties changed): the sequence-number update and
// the selection of the lines a report carries. Times in ms, throughput in MB/s of report text or
// of results read. Beside them the outside tools doing the nearest work on the same files: cat
// writing the finished report text to a file, and diff comparing the two results files.
#include "agent/reports/ReportFile.h"
#include "agent/reports/ReportFileServices.h"
#include "agent/reports/tests/ReportFileServicesBase.h"
#include "files/storage/StoragePath.h"

#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {

constexpr std::size_t resultsSize = 1u << 20;
constexpr std::uint64_t stateLines = 10000;

class BenchReportServices : public ReportFileServicesBase {
public:
    std::uint64_t ComputerId() override { return 12345678; }
    std::string ComputerName() override { return "bench-host"; }
    std::string ReportSetName() override { return "UTF-8"; }
    bool RequiredForReportAndUTF8() override { return false; }
};

class BenchPropertyList : public ReportedPropertyList {
public:
    std::uint32_t GetReportSequence(std::uint64_t id) const override {
        const auto found = sequences.find(id);
        return found == sequences.end() ? 0 : found->second;
    }
    void SetReportSequence(std::uint64_t id, std::uint32_t sequence) override {
        if (auto found = sequences.find(id); found != sequences.end()) found->second = sequence;
    }
    bool IsStatisticalProperty(std::uint64_t id) const override { return id % 4 == 0; }
    bool IsTimedValue(std::uint64_t) const override { return false; }
    void SetSawTimedValue(std::uint64_t) override {}
    std::map<std::uint64_t, std::uint32_t> sequences;
};

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

// Result lines of ascending properties, one to four lines each, values of mixed length, up to
// `size` bytes; every `changeEvery`-th property gets another value (0: none).
std::string ResultsText(std::size_t size, std::uint64_t changeEvery) {
    std::mt19937_64 random(63);
    std::string text;
    for (std::uint64_t id = 1; text.size() < size; ++id) {
        const bool changed = changeEvery != 0 && id % changeEvery == 0;
        const auto lines = 1 + random() % 4;
        for (std::uint64_t line = 0; line < lines; ++line) {
            std::string value = "value " + std::to_string(random() % 1000000);
            value.append(random() % 120, static_cast<char>('a' + random() % 26));
            if (changed) value += " changed";
            text += std::to_string(id) + (line == 0 ? "i: string" : ": " + value) + "\r\n";
        }
    }
    return text;
}

struct BenchSetUp {
    BenchSetUp() : folder("zelbench-report") {
        StoragePath::Reset();
        StoragePath::SetStorageLocation(At(folder.Path()));
        dataPath = EncodingCast<std::string>(StoragePath::GetDataLocation().PathRef());
        ::mkdir(dataPath.c_str(), 0700);
        SetReportFileServices(&services);
        epoch = Put("ActionSiteEpoch.txt", "7\r\n");
    }
    ~BenchSetUp() { SetReportFileServices(nullptr); }
    std::string Put(const std::string& name, const std::string& content) const {
        const std::string path = folder.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    benchtools::BenchFolder folder;
    BenchReportServices services;
    std::string dataPath;
    std::string epoch;
};

ReportSiteHeader BenchSite() {
    ReportSiteHeader site;
    site.name = "actionsite";
    site.version = 1234;
    site.manyVersion = ManyVersion{1, 2};
    site.locatorDecoded = "http://relay.example:52311/cgi-bin/vavoravozovu/actionsite.zqv";
    return site;
}

} // namespace

static void BM_FullReportBesideCat(benchmark::State& state) {
    const BenchSetUp setUp;
    const std::string results = setUp.Put("results", ResultsText(resultsSize, 0));
    const FileLocation epoch = At(setUp.epoch);
    const std::string workFile = setUp.dataPath + "/__report";
    const std::string kept = setUp.folder.Path() + "/report.txt";
    // Builds the report; `keep` copies the finished text before the report deletes it.
    const auto build = [&](bool keep) {
        ReportFile report(epoch, 0, 1, Instant(0), true, {}, nullptr);
        report.AddSiteHeader(BenchSite());
        for (std::uint64_t id = 1; id <= stateLines; ++id)
            report.AddDravinStateAbsolute(id * 7919, id % 3 == 0);
        report.AddQuestionResultsHeader(BenchSite(), false);
        report.AddFile(At(results));
        report.ReportEnd();
        if (keep) std::filesystem::copy_file(workFile, kept);
        return std::filesystem::file_size(workFile);
    };
    const std::uintmax_t reportBytes = build(true);
    benchtools::CompareWithCommand(state, "cat", "cat '" + kept + "' > '" + kept + ".cat'",
                                   [&] { return build(false); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reportBytes));
}

static void BM_QuestionResultsMergeBesideDiff(benchmark::State& state) {
    const BenchSetUp setUp;
    const std::string oldResults = setUp.Put("old", ResultsText(resultsSize, 0));
    const std::string newResults = setUp.Put("new", ResultsText(resultsSize, 20));
    const FileLocation epoch = At(setUp.epoch);
    BenchPropertyList list;
    for (std::uint64_t id = 1; id <= 20000; ++id)
        list.sequences[id] = 3;
    const auto merge = [&] {
        ReportFile report(epoch, 5, 9, Instant(0), true, {}, nullptr);
        report.UpdatePropertyReportSequenceNumbers(list, At(newResults), At(oldResults));
        report.AddQuestionResultsHeader(BenchSite(), false);
        report.AddQuestionResultsDifferences(At(newResults), list);
        report.ReportEnd();
        for (auto& [id, sequence] : list.sequences)
            sequence = 3;
        return 0;
    };
    benchtools::CompareWithCommand(
        state, "diff", "diff '" + oldResults + "' '" + newResults + "' > /dev/null; true", merge);
    state.SetBytesProcessed(static_cast<std::int64_t>(
        state.iterations() *
        (std::filesystem::file_size(oldResults) + std::filesystem::file_size(newResults) * 2)));
}

BENCHMARK(BM_FullReportBesideCat)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QuestionResultsMergeBesideDiff)->Unit(benchmark::kMillisecond)->Iterations(20);
