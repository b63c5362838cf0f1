// The fast-query worker: its one instance, the configuration it keeps, and its idle worker
// thread. Queries are not answered yet.
#include "agent/eval/fastquery/FastEvaluationManager.h"

namespace {

std::mutex instanceLock;
FastEvaluationManager* instance = nullptr;

// How long the idle worker waits between two turns, in milliseconds.
constexpr unsigned long cIdleDelay = 1000;

} // namespace

FastEvaluationManager::FastEvaluationManager(std::unique_ptr<FastEvaluationLog> log,
                                             std::string_view blacklist, bool startPaused,
                                             WorkerSleep& sleep)
    : BackgroundWorker(startPaused, sleep), log(std::move(log)), inspectorBlacklist(blacklist) {}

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

unsigned long FastEvaluationManager::DoWork() {
    return cIdleDelay;
}

TimeInterval FastEvaluationManager::DoClientQueryWork(TimeInterval /*budget*/) {
    return TimeInterval();
}

FastEvaluationConfiguration FastEvaluationManager::GetConfiguration() const {
    const std::lock_guard<std::mutex> hold(configurationLock);
    return configuration;
}

void FastEvaluationManager::SetComputerId(std::uint64_t id) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.computerId = id;
}

void FastEvaluationManager::SetReportUrl(const std::string& url) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.reportUrl = url;
}

void FastEvaluationManager::SetRelayUrl(const std::string& url) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.relayUrl = url;
}

void FastEvaluationManager::SetCarbonCopyLocation(const FileLocation& folder) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.carbonCopyLocation = folder;
}

void FastEvaluationManager::SetFastEvalCompatible(bool compatible) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.fastEvalCompatible = compatible;
}

void FastEvaluationManager::SetReportEncryption(std::uint32_t encryption) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.reportEncryption = encryption;
}

void FastEvaluationManager::SetEncryptionCertificate(AutoX509 certificate) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.haveEncryptionCertificate = certificate.Get() != nullptr;
    encryptionCertificate = std::move(certificate);
}

void FastEvaluationManager::SetSignatures(const std::vector<std::string>& signatures) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.signatures = signatures;
}

void FastEvaluationManager::SetStorageLocation(const FileLocation& folder) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.storageLocation = folder;
}

void FastEvaluationManager::SetApparentServerDate(Instant date) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.apparentServerDate = date;
}

void FastEvaluationManager::SetAuthHandler(const AuthenticationHandler& handler) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    authHandler = handler;
}

void FastEvaluationManager::SetClientAuthenticationCredentials(
    const ClientAuthenticationCredentials& given) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    credentials = given;
}

void FastEvaluationManager::SetAdministrators(const std::vector<std::string>& names) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.administrators = names;
}

void FastEvaluationManager::SetOvkIdleTimeout(std::uint32_t seconds) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.ovkIdleTimeout = seconds;
}

void FastEvaluationManager::SetOvkBudgetingValues(std::uint32_t sleep, std::uint32_t work,
                                                  std::uint32_t interruptSeconds) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.ovkSleep = sleep;
    configuration.ovkWork = work;
    configuration.ovkInterruptSeconds = interruptSeconds;
}

void FastEvaluationManager::SetOperatorMaxQueryTime(std::uint32_t masterOperator,
                                                    std::uint32_t nonMasterOperator) {
    const std::lock_guard<std::mutex> hold(configurationLock);
    configuration.masterOperatorMaxQueryTime = masterOperator;
    configuration.nonMasterOperatorMaxQueryTime = nonMasterOperator;
}
