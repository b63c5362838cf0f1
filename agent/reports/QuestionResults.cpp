// The question-result merges of a report: report sequence numbers from the old and new results
// files, the result lines a report carries, and the purge of results whose column definitions
// were revised. Each streams its files once, side by side, through fixed line buffers.
#include "agent/reports/ReportFile.h"

#include "agent/reports/ReportFileServices.h"
#include "agent/reports/ReportFormat.h"
#include "agent/reports/ResultLines.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"

#include <array>
#include <cstring>
#include <set>
#include <string>

namespace {

// Line buffers of the sequence-number update and the differences, and of the purge.
constexpr std::size_t resultLineSize = 3104;
constexpr std::size_t definitionLineSize = 288;
// The longest prefix kept of a revised definition, colon included, plus the NUL.
constexpr std::size_t revisedPrefixSize = 31;

IANANamedTextEncoding ReportLineEncoding() {
    return IANANamedTextEncoding(ReportServices().ReportSetName());
}

// A result line of property `id` whose inspector type is a timed value: "{id}i: timed(".
bool IsTimedTypeLine(const char* line, std::uint64_t id) {
    const std::string prefix = std::to_string(id) + std::string(cINSPECTORTYPEPOSTFIX) +
                               std::string(cTAG_SEPARATOR) + "timed(";
    return std::strncmp(line, prefix.c_str(), prefix.size()) == 0;
}

// One side of a merge: its reader, its current piece and whether it has one.
struct MergeSide {
    MergeSide(const FileLocation& file, const IANANamedTextEncoding& encoding)
        : reader(file, encoding) {
        Next();
    }
    bool Next() { return has = reader.GetNextLine(line.data(), line.size()); }
    std::uint64_t Id() const { return reader.LineId(); }

    ResultLineReader reader;
    std::array<char, resultLineSize> line{};
    bool has = false;
};

// Compares the lines of property `id`, the current pair first, and moves both sides past them.
// True when the property changed.
bool PropertyLinesChanged(MergeSide& n, MergeSide& o, std::uint64_t id,
                          ReportedPropertyList& list) {
    for (;;) {
        if (!n.reader.Continued() && IsTimedTypeLine(n.line.data(), id)) list.SetSawTimedValue(id);
        if (!SameLines(n.line.data(), o.line.data())) {
            n.Next();
            o.Next();
            return true;
        }
        n.Next();
        o.Next();
        if (!n.has) return o.has && o.Id() == id;
        if (n.Id() == id) {
            if (!o.has || o.Id() != id) return true;
            continue;
        }
        return o.has && o.Id() == id;
    }
}

} // namespace

void ReportFile::UpdatePropertyReportSequenceNumbers(ReportedPropertyList& list,
                                                     const FileLocation& newResults,
                                                     const FileLocation& oldResults) {
    const IANANamedTextEncoding encoding = ReportLineEncoding();
    MergeSide n(newResults, encoding);
    // Before a list's first report nothing was sent: every property is new, as with an empty
    // old file.
    UnixPlatform::UnixFileInfo old;
    if (old.Set(oldResults) != 0 || !old.Exists()) {
        for (; n.has; n.Next())
            list.SetReportSequence(n.Id(), rangeEnd_);
        return;
    }
    MergeSide o(oldResults, encoding);
    while (n.has) {
        if (!o.has || n.Id() < o.Id()) {
            list.SetReportSequence(n.Id(), rangeEnd_);
            n.Next();
        } else if (n.Id() > o.Id()) {
            o.Next();
        } else {
            const std::uint64_t id = n.Id();
            if (PropertyLinesChanged(n, o, id, list)) list.SetReportSequence(id, rangeEnd_);
        }
    }
}

void ReportFile::AddQuestionResultsDifferences(const FileLocation& results,
                                               ReportedPropertyList& list) {
    ResultLineReader reader(results, ReportLineEncoding());
    std::array<char, resultLineSize> line{};
    std::uint64_t lastUnchanged = 0;
    while (reader.GetNextLine(line.data(), line.size())) {
        const std::uint64_t id = reader.LineId();
        const std::uint32_t sequence = list.GetReportSequence(id);
        if (sequence < rangeStart_) {
            if (version14_ && id != lastUnchanged && list.IsStatisticalProperty(id) &&
                !list.IsTimedValue(id)) {
                Write(std::to_string(id));
                Write(cUNCHANGEDPOSTFIX);
                Write(cTAG_SEPARATOR);
                Write(cEOL);
                lastUnchanged = id;
            }
            continue;
        }
        if (sequence > rangeEnd_) list.SetReportSequence(id, rangeEnd_);
        Write(ConstData(line.data(), reader.PieceLength()));
    }
}

namespace {

// One side of the definitions' comparison.
struct DefinitionSide {
    DefinitionSide(const FileLocation& file, const IANANamedTextEncoding& encoding)
        : reader(file, encoding) {
        Next();
    }
    void Next() {
        has = reader.GetNextLine(line.data(), line.size());
        if (has && line[0] == '\0') throw MalformedQuestionFile();
    }
    void SkipRest() { reader.Advance(line.data(), line.size()); }
    bool LoadMore() { return reader.LoadMore(line.data(), line.size()); }

    ResultLineReader reader;
    std::array<char, definitionLineSize> line{};
    bool has = false;
};

// Whole definitions compared piece by piece: equal only when every piece is and both end
// together. Leaves both sides on their definition's last piece read.
bool SameDefinitions(DefinitionSide& y, DefinitionSide& x) {
    if (!SameLines(y.line.data(), x.line.data())) return false;
    for (;;) {
        const bool yMore = y.LoadMore();
        const bool xMore = x.LoadMore();
        if (yMore != xMore) return false;
        if (!yMore) return true;
        if (!SameLines(y.line.data(), x.line.data())) return false;
    }
}

// The ids of the properties whose definitions differ in the two files.
std::set<std::uint64_t> RevisedProperties(const FileLocation& newDefinitions,
                                          const FileLocation& oldDefinitions,
                                          const IANANamedTextEncoding& encoding) {
    std::set<std::uint64_t> revised;
    DefinitionSide y(newDefinitions, encoding);
    DefinitionSide x(oldDefinitions, encoding);
    while (y.has && x.has) {
        std::uint64_t yId = 0;
        std::uint64_t xId = 0;
        const int order = CompareToColon(y.line.data() + 1, x.line.data() + 1, yId, xId);
        if (order < 0) {
            y.SkipRest();
            y.Next();
            continue;
        }
        if (order > 0) {
            x.SkipRest();
            x.Next();
            continue;
        }
        std::array<char, revisedPrefixSize> prefix{};
        CopyToColon(y.line.data() + 1, prefix.data(), prefix.size());
        const bool same = SameDefinitions(y, x);
        y.SkipRest();
        x.SkipRest();
        if (!same) revised.insert(GetID(prefix.data()));
        y.Next();
        x.Next();
    }
    return revised;
}

} // namespace

void ReportFile::PurgeRevisedQuestionResults(const FileLocation& newDefinitions,
                                             const FileLocation& oldDefinitions,
                                             const FileLocation& results,
                                             const FileLocation& temporary) {
    UnixPlatform::UnixFileInfo resultsInfo;
    resultsInfo.Set(results);
    if (!resultsInfo.Exists()) return;
    const IANANamedTextEncoding encoding = ReportLineEncoding();
    const std::set<std::uint64_t> revised =
        RevisedProperties(newDefinitions, oldDefinitions, encoding);
    if (revised.empty()) return;

    {
        FileWritingPath out(temporary, FileWritingPath::OpenNewFileOrAsNewFile());
        UnixPlatform::FileWriter writer;
        writer.Start(out, 0);
        ResultLineReader reader(results, encoding);
        std::array<char, definitionLineSize> line{};
        while (reader.GetNextLine(line.data(), line.size())) {
            std::array<char, revisedPrefixSize> prefix{};
            CopyToColon(line.data(), prefix.data(), prefix.size());
            const std::uint64_t id = GetID(prefix.data());
            if (id == 0) throw MalformedQuestionFile();
            if (revised.count(id) != 0) {
                reader.Advance(line.data(), line.size());
                continue;
            }
            do
                writer << ConstData(line.data(), reader.PieceLength());
            while (reader.LoadMore(line.data(), line.size()));
        }
        out.Flush();
        out.Close();
    }
    // One rename puts the purged file in place: a reader finds the old results or the new ones,
    // never none.
    UnixPlatform::ReplaceFileAtomically(temporary, results);
}
