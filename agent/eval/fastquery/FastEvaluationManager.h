// FastEvaluationManager: the worker that answers server-pushed ("fast") queries. The start-up
// makes it with Init, paused; the worker set-up configures and resumes it once the agent is
// registered with a server that sends such queries; the service loop lends it main-thread time
// with DoClientQueryWork. This first form answers no queries: it keeps its configuration, its
// worker thread idles, and there is never work in processing.
#pragma once

#include "agent/eval/fastquery/FastEvaluationWorker.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/threads/BackgroundWorker.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// Where the worker's log lines go; the worker thread writes no log itself.
class FastEvaluationLog {
public:
    virtual ~FastEvaluationLog() = default;
    virtual void Write(std::string_view text, bool debug) = 0;
};

// What the manager was last configured with.
struct FastEvaluationConfiguration {
    std::uint64_t computerId = 0;
    std::string reportUrl, relayUrl;
    FileLocation carbonCopyLocation, storageLocation;
    bool fastEvalCompatible = false;
    std::uint32_t reportEncryption = 0;
    bool haveEncryptionCertificate = false;
    std::vector<std::string> signatures;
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
    // Makes the manager and launches its worker thread (paused with `startPaused`); the caller
    // owns it, and destroying it ends the worker. Throws FastEvaluationManagerExists when one
    // exists already.
    static std::unique_ptr<FastEvaluationManager> Init(std::unique_ptr<FastEvaluationLog> log,
                                                       std::string_view inspectorBlacklist,
                                                       bool startPaused,
                                                       WorkerSleep& sleep = RealWorkerSleep());
    static bool IsInitialized();
    // The existing manager; only while IsInitialized().
    static FastEvaluationManager& The();

    ~FastEvaluationManager() override;

    void SetComputerId(std::uint64_t id) override;
    void SetReportUrl(const std::string& url) override;
    void SetRelayUrl(const std::string& url) override;
    void SetCarbonCopyLocation(const FileLocation& folder) override;
    void SetFastEvalCompatible(bool compatible) override;
    void SetReportEncryption(std::uint32_t encryption) override;
    void SetEncryptionCertificate(AutoX509 certificate) override;
    void SetSignatures(const std::vector<std::string>& signatures) override;
    void SetStorageLocation(const FileLocation& folder) override;
    void SetApparentServerDate(Instant date) override;
    void SetAuthHandler(const AuthenticationHandler& handler) override;
    void SetClientAuthenticationCredentials(const ClientAuthenticationCredentials&) override;
    void SetAdministrators(const std::vector<std::string>& names) override;
    void SetOvkIdleTimeout(std::uint32_t seconds) override;
    void SetOvkBudgetingValues(std::uint32_t sleep, std::uint32_t work,
                               std::uint32_t interruptSeconds) override;
    void SetOperatorMaxQueryTime(std::uint32_t masterOperator,
                                 std::uint32_t nonMasterOperator) override;
    bool Resume(unsigned long seconds) override { return BackgroundWorker::Resume(seconds); }

    FastEvaluationConfiguration GetConfiguration() const;
    const std::string& GetInspectorBlacklist() const { return inspectorBlacklist; }

    // Up to `budget` of main-thread query work; answers the time it would like to wait.
    TimeInterval DoClientQueryWork(TimeInterval budget);
    // Above zero while the worker processes a message or a batch of queries.
    long WorkInProcessing() const { return inProcessing; }

protected:
    unsigned long DoWork() override;

private:
    FastEvaluationManager(std::unique_ptr<FastEvaluationLog> log, std::string_view blacklist,
                          bool startPaused, WorkerSleep& sleep);

    std::unique_ptr<FastEvaluationLog> log;
    std::string inspectorBlacklist;
    std::atomic<long> inProcessing{0};
    mutable std::mutex configurationLock;
    FastEvaluationConfiguration configuration;
    AutoX509 encryptionCertificate;
    AuthenticationHandler authHandler;
    ClientAuthenticationCredentials credentials;
};
