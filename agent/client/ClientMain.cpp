// The agent's main driver: the start-up sequence in its fixed order, the service loop, the stop
// sequence, and the stop routines through which every early stop ends.
//
// Exceptions: from the option cache's first load up to the end of Uninitialize in the stop
// sequence, an exception that reaches the driver stops the run with reason 7 ("Unhandled error: "
// in the agent log), or with reason 33 when the crypto library or one of its functions could not
// be loaded. Anything raised before that stretch or after it reaches ClientMain, which records
// reason 27.
#include "agent/client/ClientMain.h"
#include "agent/client/AgentClientAPIServices.h"
#include "agent/client/AgentDownloadEstimates.h"
#include "agent/client/AgentDownloadPhaseServices.h"
#include "agent/client/AgentPageRelevanceServices.h"
#include "agent/client/AgentServices.h"
#include "agent/client/AgentUIStartup.h"
#include "agent/client/CipherListNotes.h"
#include "agent/client/ClientStartupSeams.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/client/AgentA2ATrust.h"
#include "agent/client/AgentInitialisation.h"
#include "agent/client/AgentLoopServices.h"
#include "agent/client/AgentOptionValues.h"
#include "agent/client/ClientDebugMessages.h"
#include "agent/client/FastQueryClientServices.h"
#include "agent/client/InitialisationServices.h"
#include "agent/client/LoopSteps.h"
#include "agent/client/RequiredServices.h"
#include "agent/client/ServiceLoop.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/commands/ClientRegistration.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/instance/ClientPlatform.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/polling/CommandPollingManager.h"
#include "agent/crypto/CryptoSetUp.h"
#include "agent/crypto/envelopes/roles/Roles.h"
#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/crypto/requests/ClientCertificateVersion.h"
#include "agent/eval/context/ClientA2AContext.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/main/ProcessTable.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/main/upload/UploadManager.h"
#include "agent/main/workers/HttpServerManagerWorker.h"
#include "agent/main/workers/WorkerSetup.h"
#include "agent/net/a2a/A2AInspectorView.h"
#include "agent/net/a2a/A2AServer.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/persistent/PersistentConnectionManager.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegisterAgent.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "agent/registration/RelaySelector.h"
#include "agent/reports/analyses/ActionAnalyses.h"
#include "agent/reports/archive/ArchiveManager.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/configfiles/TextObfuscator.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "agent/settings/encodings/IOManLog.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/power/PowerHistory.h"
#include "agent/settings/power/PowerPlatform.h"
#include "agent/settings/process/PlatformHooks.h"
#include "agent/sites/Site.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/UIManager.h"
#include "agent/ui/compliance/ClientAPIManager.h"
#include "agent/webserver/manager/ClientHttpServerManager.h"
#include "files/storage/StoragePath.h"
#include "files/storage/TemporaryClientFiles.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoLoadErrors.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"
#include "foundation/io/platformhelpers/MainThread.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

// The value of the boolean option 5 (_ZELClient_Resource_EnableMiniDump), as last read.
bool enableMiniDump = false;
// The first IP-change instant: set once per process, the first time a start-up reaches it.
std::optional<Instant> firstIPChange;

constexpr BooleanOptionId cEnableMiniDumpOption = 5;
constexpr BooleanOptionId cSuppressCompletionDialogOption = 43;
constexpr NumericOptionId cCompletionDialogTimeoutOption = 79;
constexpr StringOptionId cSecureRegistrationOption = 48;

// The text of an exception for the agent log.
std::string DiagnosticText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// The storage folders; a folder that cannot be made (a file in its place, no permission) is a
// failure to report with its stop reason, not an error of the whole run.
bool CreateStorage() {
    try {
        return StoragePath::Create();
    } catch (const std::exception&) {
        return false;
    }
}

// The common end of every stop: the text handed back, the lock released, the log closed.
int FinishStop(ControlManager& control, std::string& message, const std::string& text) {
    message = text;
    ReleaseOnlyInstance();
    Log::Close();
    return control.GetStopReason();
}

// A stop routine's shape: record, uninitialise when asked, shut-down entry when asked, finish.
int StopWith(ControlManager& control, std::string& message, StopReason reason, bool uninitialize,
             bool shutdownEntry, std::string_view detail = {}) {
    control.SetStopRequest(reason);
    if (uninitialize) ClientStartupSeams::Uninitialize();
    const std::string text = std::string(control.GetStopReasonDescription()) + std::string(detail);
    if (shutdownEntry) Log::ClientShutdown(text);
    return FinishStop(control, message, text);
}

std::string MastheadDetail() {
    return " '" + UTF8ToStd(UnixPlatform::ActionMasthead().PathRef()) + "'";
}

void LogCryptoSetUp(const char* text) {
    Log::MakeL8BitEntry(text ? text : "");
}

// The over-the-air enrolment value is used once and removed. False: stop with 34.
bool EnrolOverTheAir(OptionsManager& options) {
    bool isSet = false;
    const std::string value = UTF8ToStd(GetOptionValueString(cSecureRegistrationOption, isSet));
    if (value.empty()) return true;
    ClientDebug::RelayAuthentication("Beginning Relay Registration.");
    try {
        if (!UEMOtaEnrollment(options, value)) return false;
    } catch (...) {
        ClientDebug::RelayAuthentication("Error attempting UEM enrollment: " +
                                         DiagnosticText(std::current_exception()));
        return false;
    }
    SetOptionValueString(cSecureRegistrationOption, U8(""));
    UnixPlatform::ZELSettingStore().Flush();
    ClientDebug::RelayAuthentication("Relay Registration Completed.");
    return true;
}

// Client authentication is not set up: the mailbox site, which needs its keys, goes.
void DropMailboxSiteWithoutKeys() {
    Site* mailbox = Site::FindMailboxSite();
    if (!mailbox) return;
    Site::DeleteSite(*mailbox);
    Log::MakeEntry("Removing client mailbox site since we have no keys.");
}

FileLocation GlobalFile(const char* name) {
    return StoragePath::GetGlobalLocation().Child(StdToUTF8Ref(name));
}

// What the start-up builds for one run and the stop sequence destroys.
struct RunObjects {
    ClientBusyTracker busyTracker;
    std::unique_ptr<ClientMeasureLogger> measureLogger;
    std::unique_ptr<ClientUploadManagerLog> uploadLog;
    std::unique_ptr<UploadManager> uploadManager;
    // The upload worker as the upload-status inspectors see it, for the worker's lifetime.
    std::unique_ptr<PublishedUploadManager> uploadPublication;
    // What the fast-query worker reaches of the agent; outlives the worker.
    AgentFastQueryServices fastQueryServices;
    std::unique_ptr<FastEvaluationManager> fastEvaluation;
    std::unique_ptr<ClientHttpServerManager> httpServer;
    std::unique_ptr<HttpServerManagerWorker> httpServerWorker;
    std::unique_ptr<AuthenticationHandler> authentication;

    // The workers go when the run stops: the HTTPS server, then the fast-evaluation worker, then
    // the upload worker.
    void DeleteWorkers() {
        InstallWorkerServices(nullptr, nullptr);
        httpServerWorker.reset();
        httpServer.reset();
        fastEvaluation.reset();
        uploadPublication.reset();
        uploadManager.reset();
        uploadLog.reset();
    }
    ~RunObjects() {
        DeleteWorkers();
        InstallGatherBusyTracker(nullptr);
    }
};

// Where the companion handshake's trust comes from; its locations are set before the server
// starts.
AgentA2ATrustSource& TheA2ATrustMaterial() {
    static AgentA2ATrustSource material;
    return material;
}

// The A2A server of the process, told to stop when a run ends. Its connection thread's lines go
// to the debug log through the user-interface manager's queue.
A2AServer& TheA2AServer() {
    static A2AServer& server = []() -> A2AServer& {
        static A2AServer made([](const std::string& text) {
            if (IOManLog* log = GetIOManPtr()) log->ITListenerLog(StdToUTF8Ref(text), true);
        });
        made.SetAgentLog([](const std::string& text) { Log::MakeEntry(text); });
        // The companion is checked against the action masthead's signers and answered with the
        // agent's own chain and key from its key storage.
        static A2ACertificateTrust trust(TheA2ATrustMaterial());
        made.SetTrust(&trust);
        // The inspectors read the companion's session through the agent's context.
        static A2AInspectorView view(made);
        ClientA2AContext::Install(&view);
        return made;
    }();
    return server;
}

AuthenticationHandler BuildAuthenticationHandler(OptionsManager& options) {
    return AuthenticationHandler(
        StdToUTF8Ref(options.GetProxyUser()), StdToUTF8Ref(options.GetProxyPass()),
        StdToUTF8Ref(options.GetProxyDomain()), {}, {}, StdToUTF8Ref(options.GetProxyServer()),
        options.GetProxyPort(), options.GetEncryptedProxyCredInUse(), options.GetRequireTLS12(),
        options.GetIPFamilyPreferred());
}

// The upload, fast-query and HTTPS server workers, created paused and resumed only for a
// registered agent whose server supports them.
void StartWorkers(ControlManager& control, OptionsManager& options, RunObjects& run) {
    run.uploadLog = std::make_unique<ClientUploadManagerLog>(GetIOManToCtrlManQueue());
    UploadManagerEnvironment environment;
    environment.bufferFolder =
        UTF8ToStd(StoragePath::GetGlobalLocation().Child(U8("Upload")).PathRef());
    run.uploadManager = std::make_unique<UploadManager>(
        "ZELClient", *run.uploadLog, true,
        UTF8ToStd(TemporaryClientDataFileLocation(U8("upl")).PathRef()), std::move(environment));
    ConfigureUploadManager(run.uploadManager);
    run.uploadPublication = std::make_unique<PublishedUploadManager>(*run.uploadManager);
    run.fastEvaluation = FastEvaluationManager::Init(
        std::make_unique<ClientFastEvaluationLog>(GetIOManToCtrlManQueue()),
        options.GetInspectorBlacklist(), true);
    run.fastEvaluation->SetServices(&run.fastQueryServices);
    bool relay = false, server = false, portal = false;
    RegistrationManager::The().HaveLocalServices(server, relay, portal);
    ClientHttpServerManager::SetPowerSaveProbe(&UIPowerSaveActive);
    run.httpServer = ClientHttpServerManager::Init(relay || server || portal, true);
    run.httpServerWorker = std::make_unique<HttpServerManagerWorker>(
        *run.httpServer, [] { return ClientDownloadManager::The().GetVornhiveCacheLoc(); });
    InstallWorkerServices(run.fastEvaluation.get(), run.httpServerWorker.get());
    run.authentication =
        std::make_unique<AuthenticationHandler>(BuildAuthenticationHandler(options));
    options.GetProxyConfigChanged();
    const bool registered = !control.IsUnregistered();
    RegistrationManager& registration = RegistrationManager::The();
    if (registered && registration.IsUploadCompatible()) {
        URL parent;
        options.BuildUploadParentRelay(parent);
        run.uploadManager->SetParentRelayURL(UTF8ToStd(parent.UText()));
        run.uploadManager->SetAuthHandler(*run.authentication);
        run.uploadManager->SetClientAuthenticationCredentials(
            ClientAuthentication::The().GetClientAuthenticationCredentials());
        run.uploadManager->Resume(30);
    }
    if (registered && registration.IsFastEvalCompatible()) {
        URL report, relay;
        options.BuildReportUrl(report);
        options.GetBaseRelayUrl(relay);
        ConfigureAndResumeFastEvaluationManager(options, UTF8ToStd(report.UText()),
                                                UTF8ToStd(relay.UText()));
        SetFastQueryNoticesTaken(true);
    }
    ClientCpuBudget::The().Balance();
    if (registered && run.httpServer->IsPaused()) ConfigureAndResumeHttpServerManager(options);
    ClientCpuBudget::The().Balance();
}

// What the loop's gather step gathers first.
void RequestInitialGathers(ControlManager& control, AuthenticationHandler& authentication) {
    if (!control.AllowGather()) return;
    control.gatherActionPending = true;
    control.gatherMailboxPending = true;
    if (control.IsUnregistered() || RelaySelector::The().UsesLocalRelay()) {
        control.gatherAllPending = true;
        return;
    }
    CommandPollingManager::The().PollForCommands(authentication, false);
    if (GatherManager::The().CheckSiteRelevanceChanges(authentication))
        control.gatherSelectedPending = true;
}

// The stop's tail up to the shutdown entry (the clock shift, the revocations, the power history,
// the sites and caches), also reached directly when Initialize fails.
void CommonTailBeforeShutdownEntry(PowerHistory& powerHistory) {
    RegistrationManager& registration = RegistrationManager::The();
    registration.SaveLastKnownClockShift(registration.GetApparentServerDate());
    StoreClientRevocations();
    ClientDebug::Message("Flushing PowerHistory Events");
    try {
        powerHistory.StopTriggered();
    } catch (...) {
    }
    powerHistory.ProcessEventsAndMonitors();
    ClientStartupSeams::Uninitialize();
}

// The stop's tail from the shutdown entry on: the log entry, the user interface, the lock.
int CommonTailFromShutdownEntry(ControlManager& control, std::string& message) {
    const std::string text(control.GetStopReasonDescription());
    Log::ClientShutdown(text);
    TerminateUI();
    return FinishStop(control, message, text);
}

// The start-up from the option cache on, the service loop and the stop up to Uninitialize: the
// stretch whose exceptions stop the run with reason 7 or 33.
int RunFromOptionCache(ControlManager& control, std::string& message, PowerHistory& powerHistory,
                       RunObjects& run) {
    OptionCache::The();
    OptionsManager& options = OptionsManager::The();
    AgentOptionValues& values = InstalledAgentOptionValues();
    ClientDebug::SetLogDetail(values);
    Log::MakeL8BitEntry("Starting client version 10.0.16.61");
    options.ComputerId();
    RefreshEnableMiniDump();
    options.SetSavedProcessStackLimit(AdjustStackLimit(1048576));
    InstallEvaluationServices(control, powerHistory);
    InstallGatherBusyTracker(&run.busyTracker);
    options.SetRelayControlServer("");
    RegisterForSystemPowerEvents(powerHistory);
    options.LoadAutoProxyServerAndPort();

    // The action site's masthead must be there.
    if (!std::filesystem::exists(UTF8ToStd(UnixPlatform::ActionMasthead().PathRef())))
        return StopMissingMasthead(control, message);
    // The crypto library in the FIPS mode the configuration asks for.
    if (!RefreshFipsModeFromConfiguration(UnixPlatform::ActionMasthead(), LogCryptoSetUp, 2))
        return StopFipsFailure(control, message);
    // Before any worker reads certificate extensions: the library does not synchronise the
    // registration of extension types with its readers.
    RegisterRoleExtensions();
    ZELClientCertificateVersionExtension();
    // The obfuscated password file's keys brought up to date; the security set-up's permissions.
    configobfuscator::CheckAndRewritePasswordFile(
        configobfuscator::ZELClientOBFFile, [](const UStringRef<UTF8>& stored) {
            return textobfuscator::CheckAndUpgradeObfuscation(stored);
        });
    configobfuscator::CheckAndRewritePasswordFile(
        configobfuscator::ZELClientOBFFile, [](const UStringRef<UTF8>& stored) {
            return textobfuscator::CheckAndReencryptPassword(stored);
        });
    configobfuscator::PurgeKeySourceHistory();
    if (ShouldFixPermissionOfSecuritySetup()) FixPermissionsOfSecuritySetup();
    // The real-time, communication and obfuscated-key controls.
    options.RefreshRealtimeControls();
    options.RefreshCommunicationControls(true);
    InstallTransferTimeout();
    options.RefreshObfuscatedKeys();
    ClientCpuBudget::The().Balance();

    // The sites: the revocation store, the action site's masthead and the action site, the
    // mapped sites. A FIPS mode other than the desired one restarts the agent.
    const bool desiredFips = GetDesiredFipsMode();
    if (!ClientStartupSeams::Initialize()) {
        CommonTailBeforeShutdownEntry(powerHistory);
        return CommonTailFromShutdownEntry(control, message);
    }
    isClientInitialized = true;
    if (!IsInDesiredFipsMode() && GetDesiredFipsMode() != desiredFips) {
        // The restart action runs in the action manager's evaluation context, which the start-up
        // otherwise makes only once the action manager is set up, below.
        InstallActionEvaluationContext(TheA2AServer());
        if (!RestartAgent()) return StopFipsFailure(control, message);
        message = std::string(control.GetStopReasonDescription());
        return control.GetStopReason();
    }

    // The masthead read above set the TLS 1.2 requirement of the outgoing connections.
    NoteCipherListCoverage();

    // The action manager and its evaluation context.
    ActionManager& actions = ActionManager::The();
    actions.SetPowerHistory(powerHistory);
    actions.SetCompletionDialogTimeoutSeconds(
        GetOptionValueNumeric(cCompletionDialogTimeoutOption));
    actions.SetSuppressCompletionDialog(GetOptionValueBoolean(cSuppressCompletionDialogOption));
    actions.SetDesiredFipsModeAtStart(desiredFips);
    Site* actionSite = actions.GetActionSite();
    if (!actionSite) return StopNoActionSite(control, message);
    InstallActionEvaluationContext(TheA2AServer());
    const URL actionSiteUrl(actionSite->SiteLocatorText());
    const FileLocation actionSiteFolder = actionSite->DataFolder();

    // The report manager's and the loop's services; they serve the client reset and the actions
    // found on disk below as well as the loop.
    InstallReportServices(run.busyTracker);
    InstallLoopServices({&ClientCpuBudget::The(), &InstalledAgentOptionValues(), &TheA2AServer()});
    RemoveOldAnalyses();
    options.SetActionSiteInfo(actionSiteUrl);
    control.InitIPAddressList();

    // Over-the-air enrolment, and whether a relay selection is due.
    if (!EnrolOverTheAir(options)) return StopUEMOtaFailure(control, message);
    const bool relaySelectNeeded = control.InitLastRelaySelectTime(
        UTF8ToStd(actionSiteFolder.PathRef()), UTF8ToStd(actionSiteUrl.UText()));

    // Client authentication.
    switch (SetupClientAuthentication(options)) {
    case SetupClientAuthenticationResult::CertificateExpired:
        Log::MakeEntry("Client authentication setup failed: current client certificate is "
                       "expired. A manual certificate update is required for the client to "
                       "properly work.");
        return StopUnableToUpdateExpiredClientCertificate(control, message);
    case SetupClientAuthenticationResult::SetUp:
        break;
    case SetupClientAuthenticationResult::NotSetUp:
        DropMailboxSiteWithoutKeys();
        break;
    }

    // Unless the package inspectors' helper is off, it may read the global folder and the
    // program's folder.
    if (!values.GetSettingValueBoolean("_ZELClient_Inspector_RPMDisable", false) &&
        !values.GetSettingValueBoolean("_ZELClient_Inspector_RPMDisableHelper", false)) {
        EnableWorldReadAndExecute(StoragePath::GetGlobalLocation(), 3);
        EnableWorldReadAndExecute(StoragePath::GetExecutableLocation().Parent(), 2);
    }

    // The measure log.
    run.measureLogger = std::make_unique<ClientMeasureLogger>(
        GlobalFile("measure.log"), GlobalFile("measure.tmp"), GlobalFile("measure.tim"), 300);

    // The peer cache and the persistent UDP listener.
    if (options.GetVornhiveEnabled()) ConfigureAgentPeerCache(options);
    PersistentConnectionManager::The().SetConnector(
        MakeRelayPersistentConnector([&control] { return control.GetStopRequest(); }));
    if (options.GetPersistentConnectionEnabled() &&
        !PersistentConnectionManager::The().StartPersistentUDPListener(
            options.GetIPFamilyPreferred(), options.ListenPort()))
        Log::MakeEntry("Creation of persistent listener socket failed.");

    // The first registration.
    EvaluationManager& evaluation = EvaluationManager::The();
    evaluation.StartEvaluationTimeInterval(2);
    ConnectRegistrationToCompanion(TheA2AServer());
    bool busy = false;
    if (!RegisterAgent(actionSiteUrl, actionSiteFolder, !relaySelectNeeded, *run.measureLogger,
                       false, busy))
        return StopInitialRegFailure(control, message);
    if (options.GetVornhiveEnabled()) FollowRegisteredPeerIdentity(options);
    // The persistent connection to the parent relay.
    if (options.GetPersistentConnectionEnabled())
        PersistentConnectionManager::The().ConfigurePersistentConnection(
            ReadPersistentConnectionSettings(options), !control.IsUnregistered());
    evaluation.StartEvaluationTimeInterval(12);

    // The process table and application-usage measuring.
    ProcessTable& processes = ProcessTable::TheProcessTable();
    processes.RefreshConfigurationStatistics(
        StoragePath::GetGlobalLocation().Child(U8("__UsageStatistics")));
    const bool measuring =
        processes.ServerStatisticsEnabled() && RegistrationManager::The().IsappLoggingCompatible();
    if (measuring) {
        run.measureLogger->Startup();
        run.measureLogger->ProcessClientRestart();
    } else {
        run.measureLogger->Shutdown();
        run.measureLogger->Reset();
    }
    processes.SetMeasureLogger(measuring ? run.measureLogger.get() : nullptr);
    UpdateClientProcessTable(true);
    ClientCpuBudget::The().Balance();

    // A client reset that is pending.
    if (control.GetClientResetPending() &&
        !ResetClient(TheLoopServices(), *run.measureLogger, run.busyTracker))
        return StopInitialResetFailure(control, message);

    // The restricted evaluation of locked sites, when the lock setting changed.
    if (options.GetLockAvailableSites() != options.GetOldLockAvailableSites())
        evaluation.RestartLockedSites();

    // The archive manager, kept for the loop; then the workers.
    ArchiveManager::The();
    StartWorkers(control, options, run);

    // Allowed hash algorithms and the evaluation's restart.
    if (!control.IsUnregistered()) {
        evaluation.SetProcessingAction();
        UpdateAllowedHashAlgorithms();
    }
    if (values.GetSettingValueBoolean("_ZELClient_Resource_StartupNormalSpeed", false)) {
        evaluation.m_startupNormalSpeed = true;
        evaluation.RestartNormal();
    } else {
        evaluation.RestartIdle(false);
    }

    // The first command poll and the site relevance check, which choose the first gathers.
    RequestInitialGathers(control, *run.authentication);
    ClientCpuBudget::The().Balance();

    // The actions found on disk; the client revocations stored.
    evaluation.StartEvaluationTimeInterval(7);
    InitializeActionsOnStartup(*TheLoopServices().recovery);
    evaluation.StartEvaluationTimeInterval(12);
    StoreClientRevocations();
    ClientCpuBudget::The().Balance();

    // The user-interface manager, the compliance interface and their services. The
    // user-interface manager's thread follows the sessions and reads the relay's notifications
    // from here on.
    InstallAgentPageRelevanceServices();
    InstallAgentDownloadEstimates();
    InstallAgentDownloadPhaseServices();
    UIInit(actionSiteFolder, true, true, run.busyTracker, AgentUIStartupServices());
    ClientAPIManager::The().Start(AgentClientAPIServicesInstance());
    ClientCpuBudget::The().Balance();

    // The first IP address change is noted once per process.
    if (!firstIPChange) firstIPChange = control.IPChanged(Instant::Now());

    // Every service the loop and the layers below it reach is installed by now.
    RequireAgentServices();

    // The loop's objects and the A2A channel.
    Log::MakeEntry("Entering Service Loop.");
    ClientDebug::Message("Entering Service Loop.");
    ServiceLoopObjects loop;
    loop.authentication = run.authentication.get();
    loop.uploadManager = run.uploadManager.get();
    loop.uploadWorker = run.uploadManager.get();
    loop.fastEvaluationWorker = run.fastEvaluation.get();
    loop.httpServerWorker = run.httpServer.get();
    loop.measureLogger = run.measureLogger.get();
    loop.measuring = measuring;
    loop.busyTracker = &run.busyTracker;
    loop.powerHistory = &powerHistory;
    loop.lastComputerName = Registration().ComputerName();
    loop.firstIPChange = *firstIPChange;
    loop.actionSite = actionSite;
    loop.actionSiteUrl = UTF8ToStd(actionSiteUrl.UText());
    loop.actionSiteFolder = UTF8ToStd(actionSiteFolder.PathRef());
    ClientCpuBudget::The().Balance();
    Log::MakeEntry("Starting Service Loop.");
    TheA2AServer().SetResponseTimeoutSeconds(
        static_cast<std::uint32_t>(options.GetA2ATimeoutIntervalSeconds()));
    TheA2ATrustMaterial().SetLocations(InitialisationServices::Current().ActionMasthead(),
                                       options.KeyStorageLocation());
    TheA2AServer().Start();

    // The service loop, until a stop is requested.
    ServiceLoop(loop);

    // The stop: the A2A channel told, the workers and the measure log gone, then the common tail.
    TheA2AServer().RequestStop();
    run.authentication.reset();
    run.DeleteWorkers();
    processes.SetMeasureLogger(nullptr);
    run.measureLogger.reset();
    CommonTailBeforeShutdownEntry(powerHistory);
    return -1;
}

} // namespace

void RefreshEnableMiniDump() {
    enableMiniDump = GetOptionValueBoolean(cEnableMiniDumpOption);
}

bool IsClientInitialized() {
    return isClientInitialized;
}

int StopNoActionSite(ControlManager& control, std::string& message) {
    return StopWith(control, message, NoActionSite, true, true);
}

int StopInitialRegFailure(ControlManager& control, std::string& message) {
    return StopWith(control, message, InitialRegFailure, true, true);
}

int StopInitialResetFailure(ControlManager& control, std::string& message) {
    return StopWith(control, message, InitialResetFailure, true, true);
}

int StopStorageCreationError(ControlManager& control, std::string& message) {
    return StopWith(control, message, StorageCreationError, false, false);
}

int StopDuplicateInstance(ControlManager& control, std::string& message) {
    return StopWith(control, message, DuplicateInstance, false, false);
}

int StopFipsFailure(ControlManager& control, std::string& message) {
    return StopWith(control, message, FipsFailure, false, true);
}

int StopMissingMasthead(ControlManager& control, std::string& message) {
    return StopWith(control, message, MissingMasthead, false, true, MastheadDetail());
}

int StopExtractedMasthead(ControlManager& control, std::string& message) {
    return StopWith(control, message, ExtractedMasthead, false, true, MastheadDetail());
}

int StopCryptoLibraryError(ControlManager& control, std::string& message, std::string_view detail) {
    return StopWith(control, message, CryptoLibraryError, false, true, ": " + std::string(detail));
}

int StopUEMOtaFailure(ControlManager& control, std::string& message) {
    return StopWith(control, message, AuthenticatingRelayRegistrationFailure, true, true);
}

int StopUnableToUpdateExpiredClientCertificate(ControlManager& control, std::string& message) {
    return StopWith(control, message, UnableToUpdateExpiredClientCertificate, true, true);
}

int ClientMainHelper2(void* /*context*/, std::string& message, PowerHistory& powerHistory) {
    // The main thread, with no preloaded library.
    RequireMainThread();
    static char noPreload[] = "LD_PRELOAD=";
    ::putenv(noPreload);
    ControlManager& control = ControlManager::The();
    CommandPollingManager::The();
    RunObjects run;
    // One instance at a time, and its storage folders.
    PlatformStoragePathSetup();
    if (!IsOnlyInstance()) return StopDuplicateInstance(control, message);
    if (!CreateStorage()) return StopStorageCreationError(control, message);
    // The locale and the character sets. The action locale is an option: the option values are
    // installed before SetLocale reads it.
    InstallControlServices();
    SetLocale();
    ClientTranscode::Configure();
    InstallTranscodingServices();

    try {
        const int stopped = RunFromOptionCache(control, message, powerHistory, run);
        if (stopped >= 0) return stopped;
    } catch (const Crypto_wrapper_load_library_Failed& error) {
        return StopCryptoLibraryError(control, message, error.what());
    } catch (const Crypto_wrapper_load_function_Failed& error) {
        return StopCryptoLibraryError(control, message, error.what());
    } catch (...) {
        Log::MakeEntry("Unhandled error: " + DiagnosticText(std::current_exception()));
        control.SetStopRequest(UnexpectedError);
        ClientDebug::UnexpectedError();
    }
    return CommonTailFromShutdownEntry(control, message);
}

int ClientMainHelper1(void* context, std::string& message, PowerHistory& powerHistory) {
    return ClientMainHelper2(context, message, powerHistory);
}

int ClientMain(void* context, std::string& message, PowerHistory& powerHistory) {
    try {
        return ClientMainHelper1(context, message, powerHistory);
    } catch (...) {
        ControlManager& control = ControlManager::The();
        control.SetStopRequest(TopLevelError);
        message = std::string(StopReasonDescription(TopLevelError));
        return TopLevelError;
    }
}
