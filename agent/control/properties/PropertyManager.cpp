// The property manager: preparing the lists, evaluating them into results files, and recording
// what a posted report carried.
#include "agent/control/properties/PropertyManager.h"

#include "agent/control/properties/PropertyListFiles.h"
#include "agent/control/questions/QidAsker.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "files/analysis/AnswerReceiver.h"
#include "files/analysis/MemoryFile.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/text/streams/LineMaker.h"

#include <array>
#include <exception>
#include <optional>

namespace {

constexpr std::uint32_t cResultsBufferSize = 32768;
// The debug-log detail at which the lists are written out after every preparation.
constexpr std::uint32_t cDumpDetail = 200;

void WritePropertyLine(MemoryFile& results, std::uint64_t key, std::string_view postfix,
                       std::string_view text) {
    std::string line = std::to_string(key);
    line += postfix;
    line += cTAG_SEPARATOR;
    line += text;
    line += cEOL;
    results << ConstData(line);
}

bool PropertyResultsExist(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    return info.Set(location) == 0 && info.Exists();
}

// Copies the previous lines of properties from the final results file, in ascending key order,
// each reading starting where the one before ended.
class PreviousAnswers {
public:
    explicit PreviousAnswers(const FileLocation& finalFile) {
        if (PropertyResultsExist(finalFile)) path.emplace(finalFile, false);
    }

    // True when the file held lines of `key` (they were copied into `results`).
    bool Copy(std::uint64_t key, MemoryFile& results) {
        if (!path) return false;
        const std::uint32_t before = results.Length();
        MemoryFileCloser closer(results);
        AnswerReceiver filter(closer, key);
        LineMaker lines(filter);
        lines.Start(seek);
        FileReader in(*path, seek);
        std::array<std::uint8_t, 1024> block{};
        try {
            for (;;) {
                Buffer window(Data(block.data(), block.size()));
                in >> window;
                const std::uint32_t got =
                    static_cast<std::uint32_t>(block.size()) - window.RoomSize();
                if (got == 0) break;
                lines.Receive(ConstData(block.data(), got));
            }
            lines.ReceiveEnd();
        } catch (const NoMoreAnswers&) {
        }
        seek = filter.GetLastSeek();
        return results.Length() != before;
    }

private:
    std::optional<FileReadingPath> path;
    std::uint64_t seek = 0;
};

} // namespace

bool ContentPropertyServices::AskProperty(std::uint64_t key, const std::string& relevance,
                                          LineReceiver& out) {
    // The agent's inspector context, the one the content readers evaluate in.
    QidAsker asker(out, AdviceListReceiver::context, 1024, true);
    const std::string id = std::to_string(key);
    asker.SetId(ConstData(id));
    asker.Reset();
    asker.Start(0);
    asker.Receive(ConstData(relevance));
    asker.ReceiveEnd(relevance.size());
    return asker.Timed();
}

PropertyManager& PropertyManager::The() {
    static PropertyManager manager;
    return manager;
}

void PropertyManager::SetServices(PropertyManagerServices* plugged) {
    services = plugged;
}

PropertyManagerServices& PropertyManager::Services() {
    if (services == nullptr) throw MissingPropertyManagerServices();
    return *services;
}

void PropertyManager::Reset() {
    analysisTemplate.clear();
    actionAnalysisPropertyList.Reset();
    // Emptied lists are built again from the content, changed or not.
    phase1Fingerprint.clear();
    phase2Fingerprint.clear();
    mergeNeeded = false;
}

bool PropertyManager::PrepareToEvaluateProperties(Instant now, bool compatible) {
    if (compatible != isActivationsCompatible) {
        Reset();
        isActivationsCompatible = compatible;
    }
    Services().RebuildLists(*this);
    if (mergeNeeded) {
        mergeNeeded = false;
        MergeSavedPropertyList();
    }
    actionAnalysisPropertyList.properties.sort();
    for (AnalysisTemplate& entry : analysisTemplate)
        entry.list.properties.sort();
    if (Services().DebugLogDetail() == cDumpDetail) {
        DumpProperties(actionAnalysisPropertyList);
        for (const AnalysisTemplate& entry : analysisTemplate)
            DumpProperties(entry.list);
    }

    reportTime = now;
    const auto balance = [this] { Services().BalanceCpu(); };
    if (actionAnalysisPropertyList.NeedToEvaluate(reportTime, firstReportTime, balance))
        return true;
    for (const AnalysisTemplate& entry : analysisTemplate)
        if (entry.list.NeedToEvaluate(reportTime, firstReportTime, balance)) return true;
    return false;
}

void PropertyManager::MergeSavedPropertyList(AnalysisPropertyList& list) {
    try {
        ::MergeSavedPropertyList(list, firstReportTime);
    } catch (const FormatError&) {
        // What was read before the fault stands; the other lists' files are still read.
        Services().AgentLog("Saved property list merge error");
    }
}

void PropertyManager::MergeSavedPropertyList() {
    MergeSavedPropertyList(actionAnalysisPropertyList);
    for (AnalysisTemplate& entry : analysisTemplate)
        MergeSavedPropertyList(entry.list);
}

void PropertyManager::DumpProperties(const AnalysisPropertyList& list) {
    Services().DebugLog(list.global ? "HaveAnswerIDs" : "Do Not HaveAnswerIDs");
    for (const AnalysisProperty& property : list.properties) {
        const std::string site =
            property.siteIndex < list.siteList.size() ? list.siteList[property.siteIndex] : "";
        std::string line = site + " : DravinID:" + std::to_string(property.analysisId) +
                           " PropertyID:" + std::to_string(property.propertyId);
        if (list.global) line += " :AnswerID=" + std::to_string(property.resultId);
        Services().DebugLog(line);
    }
}

void PropertyManager::SavePropertyList() {
    ::SavePropertyList(actionAnalysisPropertyList.GetPropertyListFileLocation(), true,
                       actionAnalysisPropertyList.properties, firstReportTime);
    for (const AnalysisTemplate& entry : analysisTemplate)
        ::SavePropertyList(entry.list.GetPropertyListFileLocation(), false, entry.list.properties,
                           firstReportTime);
}

void PropertyManager::EvaluateProperties(bool evaluateAll, PropertyReport& report,
                                         std::uint32_t first, std::uint32_t second) {
    EvaluateList(actionAnalysisPropertyList, false, evaluateAll, report, first, second);
    for (AnalysisTemplate& entry : analysisTemplate)
        EvaluateList(entry.list, true, evaluateAll, report, first, second);
}

void PropertyManager::EvaluateList(AnalysisPropertyList& list, bool isTemplate, bool evaluateAll,
                                   PropertyReport& report, std::uint32_t first,
                                   std::uint32_t second) {
    const FileLocation temporary = list.GetTemporaryResultsFileLocation();
    const FileLocation final = list.GetFinalResultsFileLocation();
    MemoryFile results(temporary, cResultsBufferSize);
    const bool evaluated = EvaluateProperties(list, results, evaluateAll);
    const bool differ = DiffQuestionResults(results, final);
    bool written = false;
    if (differ) {
        results.WriteToFile();
        written = true;
        report.UpdatePropertyReportSequenceNumbers(list, temporary, final);
    }
    if (first != second || evaluated || differ) {
        replaceColumns = true;
        if (!written) results.WriteToFile();
        if (isTemplate)
            report.AddActivatedAnalysisResultsHeader(list);
        else
            report.AddQuestionResultsHeader(list);
        if (first != 0)
            report.AddQuestionResultsDifferences(temporary, list);
        else
            report.AddFile(temporary);
    }
}

bool PropertyManager::EvaluateProperties(AnalysisPropertyList& list, MemoryFile& results,
                                         bool evaluateAll) {
    bool any = false;
    PreviousAnswers previous(list.GetFinalResultsFileLocation());
    for (AnalysisProperty& property : list.properties) {
        Services().BalanceCpu();
        if (Services().StopRequested() || Services().HasRestartCommand()) break;
        property.evaluated = false;
        const std::uint64_t key = list.KeyOf(property);
        if (key == 0) continue;
        if (!property.definitionSeen) {
            WritePropertyLine(results, key, cERRORPOSTFIX, "Property not found.");
            continue;
        }
        const bool due = evaluateAll || property.NeverReported() || !property.HasInterval() ||
                         (property.keepStatistics && property.sawTimedValue) ||
                         property.TimeToEvaluate(reportTime, firstReportTime);
        if (!due) {
            try {
                if (previous.Copy(key, results)) continue;
            } catch (const EndOfFileError&) {
                WritePropertyLine(results, key, cERRORPOSTFIX,
                                  "End of file error while copying property.");
                continue;
            } catch (const std::exception& failure) {
                WritePropertyLine(results, key, cERRORPOSTFIX,
                                  std::string(" error while copying property (") + failure.what() +
                                      ").");
                continue;
            } catch (...) {
                WritePropertyLine(results, key, cERRORPOSTFIX,
                                  "Unknown error while copying property.");
                continue;
            }
        }
        any = true;
        EvaluateOne(list, property, key, results);
    }
    return any;
}

void PropertyManager::EvaluateOne(AnalysisPropertyList& list, AnalysisProperty& property,
                                  std::uint64_t key, MemoryFile& results) {
    property.evaluated = true;
    const bool firstReport = property.NeverReported();
    // The inspectors learn of the property's message while it is evaluated.
    struct CurrentMessage {
        std::uint32_t& index;
        ~CurrentMessage() { index = cNoIndex; }
    } current{currentIndex};
    try {
        const std::string relevance = Services().ReadPropertyText(list, property, currentIndex);
        MemoryFileCloser closer(results);
        const ClientContentEvaluationTimer timer("Evaluate Property", list.siteURL);
        if (Services().AskProperty(key, relevance, closer)) property.sawTimedValue = true;
        if (isActivationsCompatible && property.keepStatistics && firstReport)
            WritePropertyLine(results, key, cFIRSTSAMPLEPOSTFIX, "");
    } catch (const NoSuchSite&) {
        WritePropertyLine(results, key, cERRORPOSTFIX, "Site not found error evaluating property.");
    } catch (const PropertyMessageMissing&) {
        WritePropertyLine(results, key, cERRORPOSTFIX,
                          "Dravin not found error evaluating property.");
    } catch (const EndOfFileError&) {
        WritePropertyLine(results, key, cERRORPOSTFIX,
                          "End of file error while evaluating property.");
    } catch (const std::exception& failure) {
        WritePropertyLine(results, key, cERRORPOSTFIX,
                          std::string(" error while evaluating property (") + failure.what() +
                              ").");
    } catch (...) {
        WritePropertyLine(results, key, cERRORPOSTFIX, "Unknown error while evaluating property.");
    }
}

void PropertyManager::UpdateReported() {
    const auto record = [this](AnalysisPropertyList& list) {
        if (replaceColumns) ReplacePersistentQuestionResults(list);
        for (AnalysisProperty& property : list.properties)
            if (property.evaluated)
                property.CalculateAndSetlastReportTime(reportTime, firstReportTime);
    };
    record(actionAnalysisPropertyList);
    for (AnalysisTemplate& entry : analysisTemplate)
        record(entry.list);
    SavePropertyList();
}
