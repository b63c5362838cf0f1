// AnalysisProcessor: evaluates the property lines of one analysis into results kept in memory,
// then saves them, as "__{id}.qtp" in the site's data folder, only when they differ from the
// results saved before ("__{id}.qid"), so that the caller learns whether anything changed. Use:
// construct; feed the body lines to GetLineReceiver() and end them; SaveDifferentResults();
// destroy. What becomes of the ".qtp" file is the caller's business. The questions are answered
// by the background services' question-id asker.
#pragma once

#include "files/analysis/MemoryFile.h"
#include "files/analysis/Qider.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class InspectorContext;
class Site;

class AnalysisProcessor {
public:
    static constexpr std::string_view cAnalysisTempExtension = ".qtp";
    static constexpr std::string_view cAnalysisExtension = ".qid";
    static constexpr std::uint32_t cMemoryCapacity = 8192;
    static constexpr unsigned long cMaximumAnswerLength = 1024;

    // Results of analysis `id` in `site`'s data folder, evaluated in `context`.
    AnalysisProcessor(std::uint64_t id, Site* site, InspectorContext* context);
    // The same with the data folder given.
    AnalysisProcessor(std::uint64_t id, const FileLocation& dataFolder, InspectorContext* context);
    AnalysisProcessor(const AnalysisProcessor&) = delete;
    AnalysisProcessor& operator=(const AnalysisProcessor&) = delete;

    // "__{id}{extension}" in `dataFolder`.
    static FileLocation ResultsLocation(const FileLocation& dataFolder, std::uint64_t id,
                                        std::string_view extension);

    // Takes the analysis body; the receiver is already started.
    LineReceiver& GetLineReceiver() { return receiver; }
    // True when the new results differ from the saved ones; they are then written to the
    // temporary results file. File errors pass to the caller.
    bool SaveDifferentResults();
    // The new results, as text.
    std::string ResultsText();

    const FileLocation& TemporaryLocation() const { return tempPath; }
    const FileLocation& Location() const { return resultsPath; }

private:
    // Whether the saved results file exists and holds exactly the memory file's text.
    bool SameAsSaved();

    FileLocation tempPath;
    FileLocation resultsPath;
    MemoryFile memoryFile;
    MemoryFileCloser closer;
    std::unique_ptr<QuestionIdAsker> asker;
    QidReceiver receiver;
};
