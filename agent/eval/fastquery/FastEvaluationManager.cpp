// The fast-query worker: its one instance and configuration, the worker thread's turn, the steps
// of one notice (operator check, repeat check, retrieval, applicability, questions, report) and
// the pause and shutdown hooks. The co-process driver is in QueryCoprocess.cpp, the main-thread
// queries in ClientQueries.cpp.
#include "agent/eval/fastquery/FastEvaluationManager.h"

#include "agent/eval/fastquery/FastQuestionMaker.h"
#include "agent/eval/fastquery/FastQuestionSignaturePolicy.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/net/relaycontrol/RIDezeviHeaderHandler.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/text/errors/DiagnosticMessage.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

std::mutex instanceLock;
FastEvaluationManager* instance = nullptr;

// How many ids were recorded since the process started; the slot of the next is this modulo
// the number of slots.
std::uint32_t recordedQueryIds = 0;

constexpr std::uint32_t cCommandMessage = 21;
constexpr unsigned long cNextTick = 0;
constexpr unsigned long cIdleDelay = 100;
constexpr unsigned long cPowerSaveDelay = 1000;

// optional: the log of a manager made without one drops every line.
class DroppedLog final : public FastEvaluationLog {
public:
    void Write(std::string_view, bool) override {}
};

std::string IdText(std::uint32_t id) {
    return std::to_string(id);
}

std::string DiagnosticText() {
    return UTF8ToStd(MakeDiagnosticMessage().Ref());
}

// The status header's value as a decimal number; NotANumeral for any other text, the empty
// one (a missing header) included.
std::uint32_t StatusNumber(const std::string& value) {
    return ReadAsciiDecimalNumeral(ConstData(value.data(), value.size()));
}

bool AsciiEqualsTrue(const std::string& text) {
    static constexpr std::string_view word = "true";
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
           });
}

// The default co-process program: cOVK_NAME in the folder of the agent's executable.
std::string DefaultOvkProgram() {
    const FileLocation& executable = StoragePath::GetExecutableLocation();
    if (executable.IsEmpty()) return FastEvaluationManager::cOVK_NAME;
    const std::filesystem::path folder =
        std::filesystem::path(reinterpret_cast<const char*>(executable.LibPath().begin()))
            .parent_path();
    return (folder / FastEvaluationManager::cOVK_NAME).string();
}

} // namespace

// ---- Life cycle ----

FastEvaluationManager::FastEvaluationManager(std::unique_ptr<FastEvaluationLog> log,
                                             std::string_view blacklist, bool startPaused,
                                             WorkerSleep& sleep)
    : BackgroundWorker(startPaused, sleep),
      log(log ? std::move(log) : std::make_unique<DroppedLog>()), inspectorBlacklist(blacklist) {
    data.log = this->log.get();
    coprocess.programPath = DefaultOvkProgram();
    coprocess.programArguments = {"-qc"};
    coprocess.setChildIdleTimeout(data.ovkIdleTimeout);
    coprocess.headerTimeoutMs = 60000;
}

std::unique_ptr<FastEvaluationManager>
FastEvaluationManager::Init(std::unique_ptr<FastEvaluationLog> log,
                            std::string_view inspectorBlacklist, bool startPaused,
                            WorkerSleep& sleep) {
    std::unique_ptr<FastEvaluationManager> manager;
    {
        const std::lock_guard<std::mutex> hold(instanceLock);
        if (instance != nullptr) throw FastEvaluationManagerExists();
        manager.reset(
            new FastEvaluationManager(std::move(log), inspectorBlacklist, startPaused, sleep));
        instance = manager.get();
    }
    manager->Launch();
    return manager;
}

bool FastEvaluationManager::IsInitialized() {
    const std::lock_guard<std::mutex> hold(instanceLock);
    return instance != nullptr;
}

FastEvaluationManager& FastEvaluationManager::The() {
    const std::lock_guard<std::mutex> hold(instanceLock);
    return *instance;
}

FastEvaluationManager::~FastEvaluationManager() {
    Shutdown(30);
    const std::lock_guard<std::mutex> hold(instanceLock);
    if (instance == this) instance = nullptr;
}

void FastEvaluationManager::SetServices(FastQueryServices* given) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    services = given;
}

void FastEvaluationManager::SetOvkProgram(const std::string& path) {
    coprocess.programPath = path;
}

void FastEvaluationManager::LogMessage(const std::string& text) {
    log->LogMessage(text);
}

void FastEvaluationManager::LogDebugMessage(const std::string& text) {
    log->LogDebugMessage(text);
}

void FastEvaluationManager::NoticeLog(const std::string& text, bool debug) {
    if (noticeLogged) return debug ? LogDebugMessage(text) : LogMessage(text);
    if (const std::optional<std::uint64_t> told = unloggedNoticeLines.Count(Instant::Now()))
        LogMessage("Log lines of query notices not written, more than " +
                   std::to_string(cNoticesLoggedPerMinute) +
                   " came in a minute: " + std::to_string(*told));
}

// ---- Pause, shutdown and stop checks ----

bool FastEvaluationManager::Interrupted() const {
    return IsShutdownRequested() || IsPauseRequested();
}

bool FastEvaluationManager::GetStopRequest() const {
    if (Interrupted()) throw InterruptWorkException();
    return false;
}

void FastEvaluationManager::NotifyShutdownRequested() {
    try {
        LogDebugMessage("FastEvaluationManager requested to shutdown");
        coprocess.stopNotifier().RequestStop();
    } catch (...) {
        LogMessage("Failed to shutdown the ovk manager: " + DiagnosticText());
    }
}

void FastEvaluationManager::NotifyPauseRequested() {
    try {
        LogDebugMessage("FastEvaluationManager requested to pause");
        coprocess.stopNotifier().RequestStop();
    } catch (...) {
        LogMessage("Failed to pause the ovk manager: " + DiagnosticText());
    }
}

void FastEvaluationManager::SetPausedFlag(bool paused) {
    if (paused) coprocess.reset();
    BackgroundWorker::SetPausedFlag(paused);
}

// ---- The worker's turn ----

unsigned long FastEvaluationManager::SleepLogic() {
    return services != nullptr && services->PowerSaving() ? cPowerSaveDelay : cIdleDelay;
}

unsigned long FastEvaluationManager::DoWork() {
    bool raised = false;
    // The lines of a failure while a notice is in hand are the notice's.
    const auto failure = [&](const std::string& text) {
        if (raised) return NoticeLog(text);
        LogMessage(text);
    };
    try {
        FastQueryNotice notice;
        if (services != nullptr && services->TakeNotice(notice)) {
            ++inProcessing;
            raised = true;
            noticeLogged = noticesOfTheMinute.Count(Instant::Now()) <= cNoticesLoggedPerMinute;
            ProcessMessage(notice);
            --inProcessing;
            return cNextTick;
        }
        PostClientResults();
    } catch (const InterruptWorkException&) {
        failure("Query processing interrupted by an high priority event. Ovk has been stopped");
    } catch (const DebuggableException& e) {
        failure("Failure processing a message: " + UTF8ToStd(e.uwhat()));
    } catch (...) {
        failure("Failure processing a message");
    }
    if (raised) --inProcessing;
    return SleepLogic();
}

void FastEvaluationManager::PostClientResults() {
    std::list<FastQuery> results;
    {
        const std::lock_guard<std::mutex> hold(clientLock);
        if (clientResults.empty()) return;
        results.swap(clientResults);
    }
    // Lowered again however the posting ends.
    struct Busy {
        std::atomic<long>& count;
        explicit Busy(std::atomic<long>& c) : count(c) { ++count; }
        ~Busy() { --count; }
    } busy(inProcessing);
    while (!results.empty()) {
        const FastQuery& query = results.front();
        if (!services->SendReport(query, data))
            LogMessage("Query with id " + IdText(query.id) +
                       " completed the processing, but an error occurred");
        results.pop_front();
    }
}

void FastEvaluationManager::ProcessMessage(const FastQueryNotice& notice) {
    if (notice.type != cCommandMessage) {
        NoticeLog("The Query thread received an unexpected notification");
        return;
    }
    if (!notice.command) {
        NoticeLog("The Query thread received a malformed command");
        return;
    }
    const std::uint32_t id = notice.queryId;
    if (notice.operatorId != 0) {
        const std::string name = "__op_" + std::to_string(notice.operatorId);
        if (std::find(administrators.begin(), administrators.end(), name) == administrators.end()) {
            NoticeLog("Query with id " + IdText(id) + " not executed because " + name +
                          " is not a Master Operator or he has no management rights",
                      true);
            return;
        }
    }
    if (SkipDuplicateQuery(id)) {
        NoticeLog("Skipping processing query id " + IdText(id));
        return;
    }
    GetStopRequest();
    NoticeLog("Starting processing query id " + IdText(id));
    FastQuery query;
    query.id = id;
    if (!RetrieveQuery(query)) {
        NoticeLog("Unable to retrieve query with id " + IdText(id));
        return;
    }
    GetStopRequest();
    ProcessQueryResult result = ProcessQuery(query);
    GetStopRequest();
    if ((result == Completed || result == CompletedWithError) &&
        !(services != nullptr && services->SendReport(query, data)))
        result = result == Completed ? CompletedNotSent : CompletedWithErrorNotSent;
    if (result == HandedToClient) return;
    GetStopRequest();
    const std::string head = "Query with id " + IdText(id);
    switch (result) {
    case NotExecuted:
        NoticeLog(head + " not executed because the issuer is not a Master Operator or he has no "
                         "management rights",
                  true);
        break;
    case NotApplicable:
        NoticeLog(head + " is not applicable");
        break;
    case NotApplicableError:
        NoticeLog(head + " is not applicable because of an error in the applicability relevance");
        break;
    case Completed:
        NoticeLog("Successfully completed processing query with id " + IdText(id));
        break;
    case CompletedWithError:
        NoticeLog(head + " completed the processing, but an error occurred");
        break;
    case CompletedNotSent:
        NoticeLog(head + " completed the processing, but the report has not been sent");
        break;
    case CompletedWithErrorNotSent:
        NoticeLog(head +
                  " completed the processing, but an error occurred. The report has not been sent");
        break;
    case HandedToClient:
        break;
    }
}

bool FastEvaluationManager::SkipDuplicateQuery(std::uint32_t id) {
    if (std::find(recentQueryIds.begin(), recentQueryIds.end(), id) != recentQueryIds.end())
        return true;
    recentQueryIds[recordedQueryIds % cRecentQueryIds] = id;
    ++recordedQueryIds;
    return false;
}

namespace {

// The download's stop callback: true once the worker is asked to pause or shut down; the
// retrieval then throws InterruptWorkException.
bool DownloadStopped() {
    if (!FastEvaluationManager::IsInitialized()) return false;
    const FastEvaluationManager& manager = FastEvaluationManager::The();
    return manager.IsShutdownRequested() || manager.IsPauseRequested();
}

std::string QueryUrl(std::string relay, std::uint32_t id) {
    while (!relay.empty() && relay.back() == '/')
        relay.pop_back();
    return relay + "/retrieve-query-content?query-id=" + std::to_string(id);
}

// The downloaded query document, removed however the retrieval ends: a refused or unread
// document is not left in the storage folder.
class DownloadedQueryDocument {
public:
    explicit DownloadedQueryDocument(FileLocation file) : file_(std::move(file)) {}
    ~DownloadedQueryDocument() {
        try {
            ForceNonexistenceWithRetry(file_);
        } catch (...) {
            // The next download overwrites what could not be removed.
        }
    }
    DownloadedQueryDocument(const DownloadedQueryDocument&) = delete;
    DownloadedQueryDocument& operator=(const DownloadedQueryDocument&) = delete;
    const FileLocation& File() const { return file_; }

private:
    FileLocation file_;
};

} // namespace

bool FastEvaluationManager::RetrieveQuery(FastQuery& query) {
    const URL url(StdToUTF8Ref(QueryUrl(data.relayUrl, query.id)));
    const DownloadedQueryDocument document(data.storageFolder.Child(U8("__query.tmp")));
    RIDezeviHeaderHandler headers(U8("Tarnel ZELClient"), {U8("x-tarnel-ridezevi-status:")});
    unsigned long long bytes = 0;
    const TransportStatus status = Transport::GetURL(url, document.File(), bytes, headers,
                                                     data.authHandler, nullptr, &DownloadStopped);
    GetStopRequest();
    if (status.Code() == TransportStatus::StatusSocketHung || !status.GetSuccess()) return false;
    if (StatusNumber(UTF8ToStd(headers.HeaderResult(1).Ref())) != 1) return false;
    return ReadFastQuestion(document.File(), query);
}

bool FastEvaluationManager::ReadFastQuestion(const FileLocation& file, FastQuery& query) {
    FastQuestionSignaturePolicy policy;
    if (data.mastheadSignatures) policy.SetKeys(*data.mastheadSignatures);
    policy.IgnoreTimeErrors();
    ReadFastQuestionFile(file, policy, query);
    return true;
}

FastEvaluationManager::ProcessQueryResult FastEvaluationManager::ProcessQuery(FastQuery& query) {
    const bool master = query.IsForMasterOperator();
    const bool local = query.IsForLocalClient();
    if (!master && std::find(administrators.begin(), administrators.end(), query.issuerName) ==
                       administrators.end())
        return NotExecuted;
    GetStopRequest();
    if (local) {
        const std::lock_guard<std::mutex> hold(clientLock);
        pendingClientQueries.push_back(query);
        return HandedToClient;
    }
    if (!query.applicabilityExpressions.empty()) {
        std::vector<QuestionAnswer> verdicts;
        SubmitQuestionsToOVK(query.id, query.applicabilityExpressions, master, verdicts);
        const ApplicabilityVerdict verdict = JudgeApplicability(query.id, verdicts);
        if (verdict.failed) return verdict.lastWasError ? NotApplicableError : NotApplicable;
    }
    GetStopRequest();
    std::vector<QuestionAnswer> answers;
    const bool error = SubmitQuestionsToOVK(query.id, query.questions, master, answers);
    query.answers = std::move(answers);
    return error ? CompletedWithError : Completed;
}

FastEvaluationManager::ApplicabilityVerdict
FastEvaluationManager::JudgeApplicability(std::uint32_t id,
                                          const std::vector<QuestionAnswer>& answers) {
    ApplicabilityVerdict verdict;
    const std::string head = "Query id " + IdText(id) + " is not relevant because the ";
    for (const QuestionAnswer& answer : answers) {
        const std::size_t count = answer.values.size();
        bool error = true;
        if (count == 1 && answer.values[0].isError) {
            LogDebugMessage(head + "applicability relevance returned an error");
        } else if (count == 1 && !AsciiEqualsTrue(answer.values[0].text)) {
            LogDebugMessage(head + "relevance condition does not evaluate to true");
            error = false;
        } else if (count != 1) {
            LogDebugMessage(head + "relevance condition returned " + std::to_string(count) +
                            " results");
        } else {
            continue;
        }
        verdict.failed = true;
        verdict.lastWasError = error;
        verdict.anyError = verdict.anyError || error;
    }
    return verdict;
}

// ---- Configuration ----

FastEvaluationConfiguration FastEvaluationManager::GetConfiguration() const {
    const std::lock_guard<std::mutex> hold(configurationLock);
    FastEvaluationConfiguration kept;
    kept.computerId = data.computerId;
    kept.reportUrl = data.reportUrl;
    kept.relayUrl = data.relayUrl;
    kept.carbonCopyLocation = data.carbonCopyFolder;
    kept.storageLocation = data.storageFolder;
    kept.fastEvalCompatible = data.fastEvalCompatible;
    kept.reportEncryption = data.reportEncryption;
    kept.haveEncryptionCertificate = data.encryptionCertificate.Get() != nullptr;
    kept.haveMastheadSignatures = data.mastheadSignatures != nullptr;
    kept.apparentServerDate = data.apparentServerDate;
    kept.administrators = administrators;
    kept.ovkIdleTimeout = data.ovkIdleTimeout;
    kept.ovkSleep = data.sleepTime;
    kept.ovkWork = data.workTime;
    kept.ovkInterruptSeconds = data.interruptSeconds;
    kept.masterOperatorMaxQueryTime = data.masterOperatorMaxQueryTime;
    kept.nonMasterOperatorMaxQueryTime = data.otherOperatorMaxQueryTime;
    return kept;
}

void FastEvaluationManager::SetComputerId(std::uint64_t id) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.computerId = id;
}

void FastEvaluationManager::SetReportUrl(const std::string& url) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.reportUrl = url;
}

void FastEvaluationManager::SetRelayUrl(const std::string& url) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.relayUrl = url;
}

void FastEvaluationManager::SetCarbonCopyLocation(const FileLocation& folder) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.carbonCopyFolder = folder;
}

void FastEvaluationManager::SetFastEvalCompatible(bool compatible) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.fastEvalCompatible = compatible;
}

void FastEvaluationManager::SetReportEncryption(std::uint32_t encryption) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.reportEncryption = encryption;
}

void FastEvaluationManager::SetEncryptionCertificate(AutoX509 certificate) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.encryptionCertificate = std::move(certificate);
}

void FastEvaluationManager::SetMastheadSignatures(
    std::shared_ptr<const PKCS7SignatureSet> signatures) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.mastheadSignatures = std::move(signatures);
}

void FastEvaluationManager::SetStorageLocation(const FileLocation& folder) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.storageFolder = folder;
}

void FastEvaluationManager::SetApparentServerDate(Instant date) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.apparentServerDate = date;
}

void FastEvaluationManager::SetAuthHandler(const AuthenticationHandler& handler) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    const ClientAuthenticationCredentials credentials = data.authHandler.ClientCredentials();
    data.authHandler = handler;
    data.authHandler.ClientCredentials() = credentials;
}

void FastEvaluationManager::SetClientAuthenticationCredentials(
    const ClientAuthenticationCredentials& given) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.authHandler.ClientCredentials() = given;
}

void FastEvaluationManager::SetAdministrators(const std::vector<std::string>& names) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    administrators = names;
}

void FastEvaluationManager::SetOvkIdleTimeout(std::uint32_t milliseconds) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.ovkIdleTimeout = milliseconds;
    coprocess.setChildIdleTimeout(milliseconds);
}

void FastEvaluationManager::SetOvkBudgetingValues(std::uint32_t sleep, std::uint32_t work,
                                                  std::uint32_t interruptSeconds) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.sleepTime = sleep;
    data.workTime = work;
    data.interruptSeconds = interruptSeconds;
}

void FastEvaluationManager::SetOperatorMaxQueryTime(std::uint32_t masterOperator,
                                                    std::uint32_t nonMasterOperator) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    data.masterOperatorMaxQueryTime = masterOperator;
    data.otherOperatorMaxQueryTime = nonMasterOperator;
}
