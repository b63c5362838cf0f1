// Fuzz target: the three question-result merges of a report over arbitrary files. The input is
// cut at the byte 0x1E into new results, old results, new column definitions, old column
// definitions and a results file to purge (missing parts are empty files). Every merge either
// ends normally or refuses a malformed file with MalformedQuestionFile or text the line reader
// cannot cut with ExpectedFileEncodingMismatch; none crashes. Sequence numbers move only to the
// range end; a full report (range start 0) carries every byte of the results; a purge leaves the
// results file as it was or keeps a part of its lines, and a refused purge leaves it alone.
#include "agent/reports/ReportFile.h"
#include "agent/reports/ReportFileServices.h"
#include "agent/reports/tests/ReportFileServicesBase.h"
#include "files/lineloop/FileLineLoop.h"
#include "files/storage/StoragePath.h"
#include "fuzz/targets/FuzzSupport.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

class FuzzReportServices : public ReportFileServicesBase {
public:
    std::string ReportSetName() override { return "UTF-8"; }
    bool RequiredForReportAndUTF8() override { return false; }
};

// Properties 1..15: sequence 2 + id % 5, statistical when odd, timed when a multiple of 3.
class FuzzPropertyList : public ReportedPropertyList {
public:
    FuzzPropertyList() {
        for (std::uint64_t id = 1; id <= 15; ++id)
            sequences[id] = static_cast<std::uint32_t>(2 + id % 5);
    }
    std::uint32_t GetReportSequence(std::uint64_t id) const override {
        const auto found = sequences.find(id);
        return found == sequences.end() ? 0 : found->second;
    }
    void SetReportSequence(std::uint64_t id, std::uint32_t sequence) override {
        if (auto found = sequences.find(id); found != sequences.end()) found->second = sequence;
    }
    bool IsStatisticalProperty(std::uint64_t id) const override {
        return sequences.count(id) != 0 && id % 2 == 1;
    }
    bool IsTimedValue(std::uint64_t id) const override {
        return sequences.count(id) != 0 && id % 3 == 0;
    }
    void SetSawTimedValue(std::uint64_t) override {}
    std::map<std::uint64_t, std::uint32_t> sequences;
};

struct FuzzFolder {
    FuzzFolder() : scratch("question-results-fuzz", "unused") {
        StoragePath::SetStorageLocation(At(scratch.path));
        dataPath = EncodingCast<std::string>(StoragePath::GetDataLocation().PathRef());
        ::mkdir(dataPath.c_str(), 0700);
        SetReportFileServices(&services);
    }
    static FileLocation At(const std::string& path) {
        return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
    }
    std::string Path(const char* name) const { return scratch.path + "/" + name; }
    FileLocation Put(const char* name, const std::string& content) const {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << content;
        return At(Path(name));
    }

    Fuzz::ScratchFolder scratch;
    FuzzReportServices services;
    std::string dataPath;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Parts(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts(1);
    for (std::size_t at = 0; at < size; ++at) {
        if (data[at] == 0x1E && parts.size() < 5)
            parts.emplace_back();
        else
            parts.back().push_back(static_cast<char>(data[at]));
    }
    parts.resize(5);
    return parts;
}

// The bytes the line reader hands out are the file's, less a byte-order mark of up to four
// bytes at its start.
bool AllButAMark(const std::string& handedOut, const std::string& file) {
    return file.ends_with(handedOut) && file.size() - handedOut.size() <= 4;
}

void UpdateAndSelect(const FuzzFolder& folder, const std::vector<std::string>& parts) {
    const FileLocation newResults = folder.Put("new", parts[0]);
    const FileLocation oldResults = folder.Put("old", parts[1]);
    const FileLocation epoch = folder.Put("epoch", "1");
    constexpr std::uint32_t rangeEnd = 9;
    FuzzPropertyList list;
    const FuzzPropertyList before = list;
    try {
        ReportFile report(epoch, 4, rangeEnd, Instant(0), true, {}, nullptr);
        report.UpdatePropertyReportSequenceNumbers(list, newResults, oldResults);
    } catch (const ExpectedFileEncodingMismatch&) {
    }
    for (const auto& [id, sequence] : list.sequences)
        Fuzz::Require(sequence == before.sequences.at(id) || sequence == rangeEnd);

    for (const std::uint32_t start : {0u, 5u}) {
        std::string written;
        try {
            ReportFile report(epoch, start, rangeEnd, Instant(0), start == 0, {}, nullptr);
            report.CreateReportFile();
            report.AddQuestionResultsDifferences(newResults, list);
            report.ReportClose();
            written = ReadFile(folder.dataPath + "/__report");
        } catch (const ExpectedFileEncodingMismatch&) {
            continue;
        }
        if (start == 0) Fuzz::Require(AllButAMark(written, parts[0]));
        for (const auto& [id, sequence] : list.sequences)
            Fuzz::Require(sequence <= rangeEnd || sequence == before.sequences.at(id));
    }
}

void Purge(const FuzzFolder& folder, const std::vector<std::string>& parts) {
    const FileLocation newDefinitions = folder.Put("new.def", parts[2]);
    const FileLocation oldDefinitions = folder.Put("old.def", parts[3]);
    const FileLocation results = folder.Put("results", parts[4]);
    try {
        ReportFile::PurgeRevisedQuestionResults(newDefinitions, oldDefinitions, results,
                                                FuzzFolder::At(folder.Path("results.tmp")));
    } catch (const MalformedQuestionFile&) {
        Fuzz::Require(ReadFile(folder.Path("results")) == parts[4]);
        return;
    } catch (const ExpectedFileEncodingMismatch&) {
        Fuzz::Require(ReadFile(folder.Path("results")) == parts[4]);
        return;
    }
    Fuzz::Require(ReadFile(folder.Path("results")).size() <= parts[4].size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzFolder folder;
    const std::vector<std::string> parts = Parts(data, size);
    UpdateAndSelect(folder, parts);
    Purge(folder, parts);
    return 0;
}
