// What the fast-query worker reaches of the agent around it, through seams the start-up fills:
// the log that queues its lines for the main thread (FastEvaluationLog), the record it hands to
// the report with each query (FastEvaluationManagerData), and FastQueryServices: the notices
// queued for it, the report, the pending restart, the power-save mode and, for queries evaluated
// in the agent's own context on the main thread, the evaluation there.
#pragma once

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class PKCS7SignatureSet;
struct FastQuery;

// Where the worker's log lines go; the worker thread writes no log itself.
class FastEvaluationLog {
public:
    virtual ~FastEvaluationLog() = default;
    // Queues one line for the agent log (`debug` false) or the debug log.
    virtual void Write(std::string_view text, bool debug) = 0;

    void LogMessage(std::string_view text) { Write(text, false); }
    void LogDebugMessage(std::string_view text) { Write(text, true); }
};

// The worker's record: its configuration, handed with each query to the report.
struct FastEvaluationManagerData {
    // Never null while the worker runs.
    FastEvaluationLog* log = nullptr;
    std::uint64_t computerId = 0;
    std::string relayUrl;
    std::string reportUrl;
    // With the client-authentication credentials.
    AuthenticationHandler authHandler;
    // Empty when no carbon copies are kept.
    FileLocation carbonCopyFolder;
    bool fastEvalCompatible = false;
    // 0 required, 1 optional, 2 none.
    std::uint32_t reportEncryption = 0;
    AutoX509 encryptionCertificate;
    // The verified signatures of the action-site masthead; the keys of the query policy.
    std::shared_ptr<const PKCS7SignatureSet> mastheadSignatures;
    FileLocation storageFolder;
    Instant apparentServerDate;
    std::uint32_t sleepTime = 0, workTime = 0, interruptSeconds = 0;
    std::uint32_t masterOperatorMaxQueryTime = 60, otherOperatorMaxQueryTime = 10;
    std::uint32_t ovkIdleTimeout = 600000;
};

// One message from the queue toward the worker.
struct FastQueryNotice {
    std::uint32_t type = 0;
    // A command message that carries the query id and the operator id.
    bool command = false;
    std::uint32_t queryId = 0;
    std::uint32_t operatorId = 0;
};

// The outcome of one expression evaluated in the agent's own context.
struct ClientExpressionResult {
    bool error = false;
    // With `error`: the relevance error text.
    std::string message;
    std::vector<std::string> values;
};

class FastQueryServices {
public:
    virtual ~FastQueryServices() = default;

    // Worker thread: takes the next notice queued for the worker without waiting.
    virtual bool TakeNotice(FastQueryNotice& notice) = 0;
    // Worker thread: builds and posts the report of an answered query; true when accepted.
    virtual bool SendReport(const FastQuery& query, FastEvaluationManagerData& data) = 0;
    // Any thread.
    virtual bool HasRestartCommand() = 0;
    // A power-save mode other than 0 is in force.
    virtual bool PowerSaving() = 0;
    // Whether answer values encode bytes above 0x7F.
    virtual bool RequiredForReportAndUTF8() = 0;

    // Main thread: the client context's evaluation. Begin sets the time-out of the agent's
    // timing interrupter port to `timeLimitSeconds` and refreshes the process table; it throws
    // when there is no action site. End sets the time-out back to none.
    virtual void BeginClientEvaluation(std::uint32_t timeLimitSeconds) = 0;
    // One expression as a string-valued substitution, timed in the usage profile as
    // `timerName`; an evaluation error is a result, other failures are thrown.
    virtual ClientExpressionResult EvaluateInClientContext(const std::string& expression,
                                                           const std::string& timerName) = 0;
    virtual void EndClientEvaluation() = 0;
};
