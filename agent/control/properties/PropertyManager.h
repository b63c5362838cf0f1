// PropertyManager: keeps the lists of retrieved properties current, decides before each report
// whether any property is due, evaluates the due ones into a results file per list, adds what
// changed to the report, and after a successful post records which properties were reported.
// The report manager drives it on the main thread; it has no lock.
//
// The lists are rebuilt from the content store through PropertyManagerServices::RebuildLists;
// the report being built is reached through PropertyReport.
#pragma once

#include "agent/eval/properties/AnalysisPropertyList.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>

class LineReceiver;
class MemoryFile;
class MessageFileOwner;
class MessageLocation;
struct InspectorDravinData;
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

// What the manager asks of the rest of the agent. The agent implements it (agent/client) over its
// control manager, user-interface channel, CPU budget and logs, with the content store's share
// from ContentPropertyServices; a manager reached while none is installed raises
// MissingPropertyManagerServices.
class PropertyManagerServices {
public:
    virtual ~PropertyManagerServices() = default;
    // Rebuilds the lists from the content messages when they changed; true when it rebuilt them.
    virtual bool RebuildLists(PropertyManager& manager) = 0;
    // The control manager's stop request, and a restart command pending from the user
    // interface: either ends an evaluation pass.
    virtual bool StopRequested() = 0;
    virtual bool HasRestartCommand() = 0;
    // The agent's CPU budget, balanced between properties and while the lists are rebuilt.
    virtual void BalanceCpu() = 0;
    // The relevance text of a property, read from its message, and the message's advice index.
    // Throws NoSuchSite when the site is gone and PropertyMessageMissing when the message is.
    virtual std::string ReadPropertyText(const AnalysisPropertyList& list,
                                         const AnalysisProperty& property,
                                         std::uint32_t& index) = 0;
    // Asks the property's relevance under its key, writing the answer lines to `out`; true when
    // the answer was a timed value.
    virtual bool AskProperty(std::uint64_t key, const std::string& relevance,
                             LineReceiver& out) = 0;
    // An entry of the agent log.
    virtual void AgentLog(std::string_view text) = 0;
    // The debug log's detail level, and one line of it.
    virtual std::uint32_t DebugLogDetail() = 0;
    virtual void DebugLog(std::string_view text) = 0;

    // The kinds of site: the master action site (the action site that is no operator, custom or
    // mailbox site), and the action family (the master action site, the operator sites and the
    // mailbox site).
    virtual bool IsMasterActionSite(const MessageFileOwner& site) = 0;
    virtual bool IsActionFamilySite(const MessageFileOwner& site) = 0;
    // The folder where the files of the site's activated analyses are kept (its data folder);
    // empty when the owner is not a site.
    virtual FileLocation SiteDataFolder(const MessageFileOwner& site) = 0;
    // The question definitions ("columns_qid") of the master action site as newly gathered and
    // as in the site's folder; false when there is no master action site.
    virtual bool QuestionDefinitionFiles(FileLocation& gathered, FileLocation& current) = 0;
};

// The content store's share of the services: the lists rebuilt by the manager's
// LoadAnalysisPropertyList, a property's text read from its message file, its relevance asked
// by a QidAsker in the agent's inspector context (AdviceListReceiver::context), and the kinds,
// data folders and question definitions of the subscribed sites.
class ContentPropertyServices : public PropertyManagerServices {
public:
    bool RebuildLists(PropertyManager& manager) override;
    std::string ReadPropertyText(const AnalysisPropertyList& list, const AnalysisProperty& property,
                                 std::uint32_t& index) override;
    bool AskProperty(std::uint64_t key, const std::string& relevance, LineReceiver& out) override;
    bool IsMasterActionSite(const MessageFileOwner& site) override;
    bool IsActionFamilySite(const MessageFileOwner& site) override;
    FileLocation SiteDataFolder(const MessageFileOwner& site) override;
    bool QuestionDefinitionFiles(FileLocation& gathered, FileLocation& current) override;
};

// The property manager was reached while no services were installed.
class MissingPropertyManagerServices : public DebuggableException {};

// What the report side does when question definitions were revised: drop the results of the
// revised questions from `results` (through `temporary`) and ask for a column update. The report
// manager installs it; until then revisions are not purged.
using RevisedQuestionPurge =
    std::function<void(const FileLocation& newDefinitions, const FileLocation& oldDefinitions,
                       const FileLocation& results, const FileLocation& temporary)>;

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
    // Installs the services (null: none); the caller keeps them alive.
    void SetServices(PropertyManagerServices* services);
    // Whether services are installed.
    bool HasServices() const { return services != nullptr; }

    bool PrepareToEvaluateProperties(Instant now, bool compatible);
    void EvaluateProperties(bool evaluateAll, PropertyReport& report, std::uint32_t first,
                            std::uint32_t second);
    void UpdateReported();
    // Forgets every analysis template and resets the action list; saved lists are not merged.
    void Reset();
    // After the action site was gathered: when its question definitions changed, the results of
    // the revised questions are dropped from the action list's final results.
    void PurgeRevisedQuestionResults();
    static void SetRevisedQuestionPurge(RevisedQuestionPurge purge);

    // For the inspector context: when a property is being evaluated and its message is
    // complete, fills `data` with the message's advice index, id, relevance and site name.
    static bool GetCurrentAnalysisProperties(InspectorDravinData* data);

    // Rebuilds the lists from the content store when it changed since the last time (the two
    // fingerprints tell); true when the first phase rebuilt them.
    bool LoadAnalysisPropertyList();
    // The advice index of the complete message `id` of the site whose URL is `siteURL`. Throws
    // NoSuchSite when no message of that site is listed, PropertyMessageMissing when that one
    // is not.
    static std::uint32_t FindDravinMessageLocation(std::string_view siteURL, std::uint64_t id);
    // A content message of the master action site in a file whose name starts with "question"
    // and ends with ".zqv".
    bool IsUniversalProperty(MessageLocation& location);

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
    static constexpr std::uint32_t cNoIndex = 0xFFFFFFFF;

    // The digests of the content the lists were built from; empty when it could not be made.
    std::string FingerprintPhase1Data();
    std::string FingerprintPhase2Data();
    void InvalidateAnalysisTemplates();
    void StreamAnalysisBody(MessageLocation& location);
    void AddToAnalysisTemplates(const std::string& siteURL, std::uint64_t analysisId);
    void StreamUniversalProperty(MessageLocation& location);
    void StreamAnalysisTemplateBody(AnalysisPropertyList& list, MessageLocation& location,
                                    bool add);
    void FindAndEraseInvalid();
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
    std::string phase1Fingerprint;
    std::string phase2Fingerprint;
    std::uint32_t currentIndex = cNoIndex;
};
