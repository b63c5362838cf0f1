// PropertyManager: keeps the lists of retrieved properties current, decides before each report
// whether any property is due, evaluates the due ones into a results file per list, adds what
// changed to the report, and after a successful post records which properties were reported.
// The report manager drives it on the main thread; it has no lock.
//
// The lists are rebuilt from the content store through PropertyManagerServices::RebuildLists;
// the report being built is reached through PropertyReport.
#pragma once

#include "agent/eval/properties/AnalysisPropertyList.h"
#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

class LineReceiver;
class MemoryFile;
class PropertyManager;

// What the manager adds to the report being built.
class PropertyReport {
public:
    virtual ~PropertyReport() = default;
    // Gives the properties whose results are new or changed against the final results the
    // report's sequence number.
    virtual void UpdatePropertyReportSequenceNumbers(AnalysisPropertyList& list,
                                                     const FileLocation& newResults,
                                                     const FileLocation& oldResults) = 0;
    // The header of the action list's results, or of an activated analysis's.
    virtual void AddQuestionResultsHeader(const AnalysisPropertyList& list) = 0;
    virtual void AddActivatedAnalysisResultsHeader(const AnalysisPropertyList& list) = 0;
    virtual void AddQuestionResultsDifferences(const FileLocation& results,
                                               AnalysisPropertyList& list) = 0;
    virtual void AddFile(const FileLocation& results) = 0;
};

// What the manager asks of the rest of the agent. Tests replace any of it.
class PropertyManagerServices {
public:
    virtual ~PropertyManagerServices() = default;
    // Rebuilds the lists from the content messages when they changed; true when it rebuilt them.
    virtual bool RebuildLists(PropertyManager&) { return false; }
    virtual bool StopRequested() { return false; }
    virtual bool HasRestartCommand() { return false; }
    virtual void BalanceCpu() {}
    virtual Instant Now() { return Instant::Now(); }
    // The relevance text of a property, read from its message. Throws NoSuchSite when the site
    // is gone and PropertyMessageMissing when the message is.
    virtual std::string ReadPropertyText(const AnalysisPropertyList&, const AnalysisProperty&) {
        throw NoSuchSite();
    }
    // Asks the property's relevance under its key, writing the answer lines to `out`; true when
    // the answer was a timed value. By default a QidAsker in the agent's context.
    virtual bool AskProperty(std::uint64_t key, const std::string& relevance, LineReceiver& out);
    // An entry of the agent log.
    virtual void AgentLog(std::string_view text);
    // The debug log's detail level, and one line of it.
    virtual std::uint32_t DebugLogDetail();
    virtual void DebugLog(std::string_view text);
};

// The message of a property is not in its site.
class PropertyMessageMissing {};

class PropertyManager {
public:
    struct AnalysisTemplate {
        std::string siteURL;
        std::uint64_t analysisId = 0;
        bool inUse = false;
        AnalysisPropertyList list;
    };

    static PropertyManager& The();
    // The services in use (null: the defaults); the caller keeps them alive.
    void SetServices(PropertyManagerServices* services);

    bool PrepareToEvaluateProperties(Instant now, bool compatible);
    void EvaluateProperties(bool evaluateAll, PropertyReport& report, std::uint32_t first,
                            std::uint32_t second);
    void UpdateReported();
    // Forgets every analysis template and resets the action list; saved lists are not merged.
    void Reset();

    // The lists, for the rebuild.
    AnalysisPropertyList& ActionList() { return actionAnalysisPropertyList; }
    std::list<AnalysisTemplate>& Templates() { return analysisTemplate; }
    Instant FirstReportTime() const { return firstReportTime; }
    void SetFirstReportTime(Instant time) { firstReportTime = time; }

    // Reads every list's saved property list. A malformed file is logged ("Saved property list
    // merge error") and keeps what was read of it; the other lists are still merged.
    void MergeSavedPropertyList();
    void MergeSavedPropertyList(AnalysisPropertyList& list);
    // Writes the list to the debug log, one line per property under its heading.
    void DumpProperties(const AnalysisPropertyList& list);
    // Saves every list's property list.
    void SavePropertyList();

    // Evaluates one list into the memory file; true when any property was evaluated.
    bool EvaluateProperties(AnalysisPropertyList& list, MemoryFile& results, bool evaluateAll);

private:
    void EvaluateList(AnalysisPropertyList& list, bool isTemplate, bool evaluateAll,
                      PropertyReport& report, std::uint32_t first, std::uint32_t second);
    void EvaluateOne(AnalysisPropertyList& list, AnalysisProperty& property, std::uint64_t key,
                     MemoryFile& results);
    PropertyManagerServices& Services();

    PropertyManagerServices* services = nullptr;
    AnalysisPropertyList actionAnalysisPropertyList;
    std::list<AnalysisTemplate> analysisTemplate;
    bool mergeNeeded = true;
    bool isActivationsCompatible = true;
    Instant firstReportTime = Instant::Now();
    Instant reportTime;
    bool replaceColumns = false;
};
