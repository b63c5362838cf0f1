// ClientAPIManager: the local compliance interface, through which local programs put requests
// into a request folder and read the answers from a response folder. Its polling thread
// (ClientAPIThread) answers the files; the manager, on the main thread, takes over new requests
// and runs one bounded step of compliance work in each pass of the service loop: it waits for a
// requested gather and evaluation cycle, evaluates the items of the site's compliance document a
// few at a time, and reports progress, errors and the results to the thread.
//
// Until Start gives it the agent's services the manager takes no requests. The operations are
// virtual so that a test can install its own manager (Install). Main thread only.
#pragma once

#include "agent/ui/compliance/ClientComplianceFiles.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/threads/Threadable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ClientAPIThread;
class XMLElement;

// The outcome of evaluating one compliance expression. PreparationFailed: the evaluation could
// not be set up (the item yields nothing); Failed: the expression failed (the item reports it).
struct ComplianceEvaluation {
    enum class Outcome { Values, Failed, CannotEvaluateNow, PreparationFailed };
    Outcome outcome = Outcome::Failed;
    std::vector<std::string> values;
    std::string typeName;
    std::uint64_t microseconds = 0;
    // The error text of a failure.
    std::string message;
};

// What the manager needs of the agent; agent/client fills it.
class ClientAPIServices {
public:
    virtual ~ClientAPIServices() = default;
    // The setting "_ZELClient_ClientAPI_PollingIntervalMilliseconds", within 200 .. 3,600,000.
    virtual std::uint32_t PollingIntervalMilliseconds() = 0;
    // The folder of the subscribed site whose URL is `url`; false when there is none.
    virtual bool FindSiteFolder(const std::string& url, FileLocation& folder) = 0;
    // One item's expression in the agent's context with the site as the current site, timed
    // in the usage profile under the item's designator.
    virtual ComplianceEvaluation Evaluate(const std::string& siteURL, const std::string& designator,
                                          const std::string& expression) = 0;
    // The number of entries of the content list, and whether a content file is missing.
    virtual std::size_t ContentCount() = 0;
    virtual bool ContentFilesMissing() = 0;
    // Asks the service loop to gather all sites; pending until it has.
    virtual void RequestGatherAll() = 0;
    virtual bool IsGatherAllPending() = 0;
    // Restarts the evaluation of all content (idle or normal mode), every content message anew.
    virtual void RestartEvaluation(bool idle) = 0;
    // Lets the agent's CPU budget act; may sleep.
    virtual void Balance() = 0;
    // A line of the debug log.
    virtual void DebugMessage(const std::string& line) = 0;
};

class ClientAPIManager {
public:
    static constexpr std::uint32_t cGatherPercent = 20;
    static constexpr std::uint32_t cEvaluationPercent = 40;
    static constexpr std::uint32_t cActionPercent = 50;
    static constexpr std::uint32_t cHighestPercent = 99;

    ClientAPIManager();
    virtual ~ClientAPIManager();
    ClientAPIManager(const ClientAPIManager&) = delete;
    ClientAPIManager& operator=(const ClientAPIManager&) = delete;

    // The installed manager; the agent's own, made on the first call, until one is installed.
    static ClientAPIManager& The();
    // Puts `manager` in place of the agent's own (null: back to it); the caller keeps it alive.
    static void Install(ClientAPIManager* manager);

    // Gives the manager the agent's services and makes its polling thread; `runThread` false
    // leaves the thread to be driven by its PollOnce (tests). A second call does nothing.
    void Start(ClientAPIServices& services, bool runThread = true);
    // The polling thread; null before Start.
    ClientAPIThread* Thread() const;

    // A request is in process, or the thread holds one not yet taken.
    virtual bool HasWork() const;
    // A request is in process and did not ask to be slow (flag 4).
    virtual bool IsProcessingRequestFast() const;
    // Up to `budget` of request work; answers the time the step took.
    virtual TimeInterval DoWork(TimeInterval budget);
    // An evaluation cycle has completed.
    virtual void SetEvaluationComplete() { evaluationComplete = true; }
    bool IsEvaluationComplete() const { return evaluationComplete; }
    // The id of an action a request asked to be taken up (0: none), once.
    virtual std::uint64_t GetPendingActionID();
    // Reads the polling interval setting again and tells the thread.
    virtual void UpdatePollingIntervalMilliseconds();

    virtual void Pause();
    virtual void Resume();
    bool IsPaused() const { return paused; }

private:
    void TakeRequest(const ClientComplianceRequest& request);
    void ContinueRequest(TimeInterval budget, TimeInterval elapsedBefore);
    void ParseComplianceRequest();
    void ProcessSomeComplianceRequest(TimeInterval budget);
    void EvaluateItem(const XMLElement& item);
    void ResetAPIState();
    void HandleErrors();
    void ReportPercent(std::uint32_t percent);

    bool paused = false;
    bool evaluationComplete = false;

    ClientAPIServices* services_ = nullptr;
    ThreadableRef threadRef_;
    ClientAPIThread* thread_ = nullptr;

    ClientComplianceRequest currentRequest_ = CreateComplianceRequestProgress();
    ClientComplianceResponse response_{ClientComplianceType::Progress};
    std::unique_ptr<XMLElement> document_;
    bool processingRequest_ = false;
    bool waitingForActionManager_ = false;
    // Action ids are 64 bits wide; a narrower field would take a large id for another action.
    std::uint64_t pendingActionID_ = 0;
    bool waitingForGather_ = false;
    bool waitingForEvaluation_ = false;
    std::uint32_t flagProgressPercent_ = 0;
    bool snapshotPending_ = false;
    std::size_t adviceListChangeCount_ = 0;
    bool adviceListFilesMissing_ = false;
    std::uint32_t complianceItemCount_ = 0;
    std::uint32_t complianceItemOrdinal_ = 0;
    std::size_t nextElement_ = 0;
};
