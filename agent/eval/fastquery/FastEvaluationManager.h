// FastEvaluationManager: the worker that answers server-pushed ("fast") queries. The start-up
// makes it with Init, paused; the worker set-up configures and resumes it once the agent is
// registered with a server that sends such queries.
//
// On its own thread it takes each notice the relay sent (through the user-interface manager's
// queue), checks the issuing operator, fetches the signed query document from the relay, reads
// and verifies it, decides whether the query applies, evaluates its questions one expression at
// a time in an `ovk` co-process (started from the agent's own folder with "-qc" and kept between
// queries) and hands the answers to the fast-query report. A query that asks for the agent's own
// context is queued instead for the service loop, which lends the manager main-thread time with
// DoClientQueryWork; the worker reports it once it is answered. Log lines go through the
// FastEvaluationLog, which queues them for the main thread.
#pragma once

#include "agent/eval/childworker/Manager.h"
#include "agent/eval/fastquery/FastEvaluationWorker.h"
#include "agent/eval/fastquery/FastQuery.h"
#include "agent/eval/fastquery/FastQueryServices.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/EventCounts.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/threads/BackgroundWorker.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// InterruptWorkException (BackgroundWorker.h): the worker was asked to pause or shut down; the
// work in progress is abandoned.

// The co-process failed: "Ovk child process error (...)".
class OvkChildError : public DebuggableException {
public:
    explicit OvkChildError(const ChildWorker::ErrorWithDebugInfo& error);
    OvkChildError(ChildWorker::WhichProcess side, std::string_view type, std::string_view file,
                  std::uint32_t line, std::string_view debugInfo);
    const char* what() const noexcept override { return message_.c_str(); }
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    std::string message_;
};

// The co-process failed while the worker was being paused or shut down.
class OvkInterruptedException : public DebuggableException {};

// What the manager was last configured with, as a copy for its callers.
struct FastEvaluationConfiguration {
    std::uint64_t computerId = 0;
    std::string reportUrl, relayUrl;
    FileLocation carbonCopyLocation, storageLocation;
    bool fastEvalCompatible = false;
    std::uint32_t reportEncryption = 0;
    bool haveEncryptionCertificate = false;
    bool haveMastheadSignatures = false;
    Instant apparentServerDate;
    std::vector<std::string> administrators;
    std::uint32_t ovkIdleTimeout = 0;
    std::uint32_t ovkSleep = 0, ovkWork = 0, ovkInterruptSeconds = 0;
    std::uint32_t masterOperatorMaxQueryTime = 0, nonMasterOperatorMaxQueryTime = 0;
};

// Init was called while a manager existed.
class FastEvaluationManagerExists : public DebuggableException {};

class FastEvaluationManager : public BackgroundWorker, public FastEvaluationWorker {
public:
    // What ProcessQuery made of a query.
    enum ProcessQueryResult : std::uint32_t {
        NotExecuted = 0,
        NotApplicable = 1,
        NotApplicableError = 2,
        Completed = 3,
        CompletedWithError = 4,
        CompletedNotSent = 5,
        CompletedWithErrorNotSent = 6,
        HandedToClient = 7,
    };

    // The file name of the co-process program, beside the agent's own.
    static constexpr const char* cOVK_NAME = "ovk";
    // Ids of recently processed queries that a repeated notice skips.
    static constexpr std::size_t cRecentQueryIds = 10;
    // The notices whose lines are written in a minute: any sender on the network can make a
    // notice, and each gives the log a line or two. The lines of the notices past them are
    // counted in one line at most once a minute.
    static constexpr std::uint32_t cNoticesLoggedPerMinute = 15;

    // Makes the manager and launches its worker thread (paused with `startPaused`); the caller
    // owns it, and destroying it ends the worker. Throws FastEvaluationManagerExists when one
    // exists already. A null log drops every line.
    static std::unique_ptr<FastEvaluationManager> Init(std::unique_ptr<FastEvaluationLog> log,
                                                       std::string_view inspectorBlacklist,
                                                       bool startPaused,
                                                       WorkerSleep& sleep = RealWorkerSleep());
    static bool IsInitialized();
    // The existing manager; only while IsInitialized().
    static FastEvaluationManager& The();

    ~FastEvaluationManager() override;

    // Plugs in what the worker reaches of the agent (null: none; no notice is taken and no
    // query is reported). The caller keeps it alive while the manager runs.
    void SetServices(FastQueryServices* services);
    // The co-process program (default: cOVK_NAME beside the agent's executable).
    void SetOvkProgram(const std::string& path);

    void SetComputerId(std::uint64_t id) override;
    void SetReportUrl(const std::string& url) override;
    void SetRelayUrl(const std::string& url) override;
    void SetCarbonCopyLocation(const FileLocation& folder) override;
    void SetFastEvalCompatible(bool compatible) override;
    void SetReportEncryption(std::uint32_t encryption) override;
    void SetEncryptionCertificate(AutoX509 certificate) override;
    void SetMastheadSignatures(std::shared_ptr<const PKCS7SignatureSet> signatures) override;
    void SetStorageLocation(const FileLocation& folder) override;
    void SetApparentServerDate(Instant date) override;
    void SetAuthHandler(const AuthenticationHandler& handler) override;
    void SetClientAuthenticationCredentials(const ClientAuthenticationCredentials&) override;
    void SetAdministrators(const std::vector<std::string>& names) override;
    void SetOvkIdleTimeout(std::uint32_t milliseconds) override;
    void SetOvkBudgetingValues(std::uint32_t sleep, std::uint32_t work,
                               std::uint32_t interruptSeconds) override;
    void SetOperatorMaxQueryTime(std::uint32_t masterOperator,
                                 std::uint32_t nonMasterOperator) override;
    bool Resume(unsigned long seconds) override { return BackgroundWorker::Resume(seconds); }

    FastEvaluationConfiguration GetConfiguration() const;
    const std::string& GetInspectorBlacklist() const { return inspectorBlacklist; }

    // Main thread: advances the client-context query in progress by as many expressions as fit
    // into `budget`; returns the time the call took.
    TimeInterval DoClientQueryWork(TimeInterval budget);
    // Above zero while the worker processes a notice or posts client-context answers.
    long WorkInProcessing() const { return inProcessing; }

    // Throws InterruptWorkException when a pause or shutdown was asked for; else false.
    bool GetStopRequest() const;

    // ---- The query steps, on the worker thread (public for their tests) ----

    // One notice from the queue: the operator check, the repeat check, retrieval, processing,
    // the report and the result's log line.
    void ProcessMessage(const FastQueryNotice& notice);
    // True when `id` is among the recent ids; otherwise records it.
    bool SkipDuplicateQuery(std::uint32_t id);
    // Downloads the query document into "__query.tmp" of the storage folder and reads it.
    bool RetrieveQuery(FastQuery& query);
    // Reads the signed document `file` into `query` under the masthead's signatures.
    bool ReadFastQuestion(const FileLocation& file, FastQuery& query);
    ProcessQueryResult ProcessQuery(FastQuery& query);

    // Evaluates each expression in the co-process with the issuer's limits, one answer each;
    // true when any answer holds an error value.
    bool SubmitQuestionsToOVK(std::uint32_t queryId, const std::vector<std::string>& expressions,
                              bool master, std::vector<QuestionAnswer>& answers);

    // The record handed with each query to the report.
    FastEvaluationManagerData& Data() { return data; }
    const ChildWorker::Manager& Coprocess() const { return coprocess; }

protected:
    unsigned long DoWork() override;
    void NotifyShutdownRequested() override;
    void NotifyPauseRequested() override;
    void SetPausedFlag(bool paused) override;

private:
    FastEvaluationManager(std::unique_ptr<FastEvaluationLog> log, std::string_view blacklist,
                          bool startPaused, WorkerSleep& sleep);

    // How a list of applicability answers fared: every failing answer is logged.
    struct ApplicabilityVerdict {
        bool failed = false;
        bool lastWasError = false;
        bool anyError = false;
    };
    ApplicabilityVerdict JudgeApplicability(std::uint32_t id,
                                            const std::vector<QuestionAnswer>& answers);

    void LogMessage(const std::string& text);
    void LogDebugMessage(const std::string& text);
    // A line of the notice in hand (worker thread): written when the notice is among the first
    // cNoticesLoggedPerMinute of its minute, otherwise counted.
    void NoticeLog(const std::string& text, bool debug = false);
    void PostClientResults();
    unsigned long SleepLogic();
    bool Interrupted() const;
    std::uint32_t MaxQueryTime(bool master) const;
    // A failure of the co-process manager: resets it and throws the matching exception.
    [[noreturn]] void throwOvkChildError(const ChildWorker::ErrorWithDebugInfo& error);
    void trySendRequest(const std::string& payload);
    std::string tryFetchResponse();
    bool tryFetchResponseData();
    std::pair<const unsigned char*, std::size_t> tryPeekResponseDataChars();

    // ---- Client-context queries (main thread) ----
    bool ProcessClientQuery(std::vector<QuestionAnswer>& answers, TimeInterval budget,
                            bool applicability);
    void CloseClientQuery();

    std::unique_ptr<FastEvaluationLog> log;
    std::string inspectorBlacklist;
    std::atomic<long> inProcessing{0};
    mutable std::mutex configurationLock;
    FastEvaluationManagerData data;
    std::vector<std::string> administrators;
    FastQueryServices* services = nullptr;
    ChildWorker::Manager coprocess;

    std::array<std::uint32_t, cRecentQueryIds> recentQueryIds{};
    // Worker thread only: whether the lines of the notice in hand are written; the notices of the
    // minute, and the lines not written.
    bool noticeLogged = true;
    MinuteCount noticesOfTheMinute;
    DropTally unloggedNoticeLines;

    // Guards the pending client queries and the client results.
    std::mutex clientLock;
    std::list<FastQuery> pendingClientQueries;
    std::list<FastQuery> clientResults;
    // Main thread only.
    std::list<FastQuery> clientQueryInProgress;
    std::vector<std::string> savedApplicabilityExpressions, savedQuestions;
    bool savedLists = false;
    std::vector<QuestionAnswer> partialAnswers;
};
