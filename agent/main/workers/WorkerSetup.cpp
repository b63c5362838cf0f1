#include "agent/main/workers/WorkerSetup.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/main/upload/UploadManager.h"
#include "foundation/core/textview/StdTextViews.h"

#include <exception>

namespace {

WorkerSetupServices* workerSetupServices = nullptr;

WorkerSetupServices& SetupServices() {
    if (workerSetupServices == nullptr) throw MissingWorkerSetupServices();
    return *workerSetupServices;
}

} // namespace

bool WorkerSetupServicesInstalled() {
    return workerSetupServices != nullptr;
}

void SetWorkerSetupServices(WorkerSetupServices* services) {
    workerSetupServices = services;
}

void ConfigureUploadManager(const std::unique_ptr<UploadManager>& uploadManager) {
    ConfigureUploadManager(uploadManager.get());
}

void ConfigureUploadManager(UploadManager* uploadManager) {
    if (uploadManager == nullptr || !uploadManager->IsPaused()) return;
    WorkerSetupServices& services = SetupServices();
    uploadManager->SetParentURL(services.GetStringWithDefault(
        "_ZELClient_UploadManager_ParentURL", "/cgi-bin/vavoravozovu/postfile.exe"));
    uploadManager->SetChunkSize(
        services.GetUInt32WithDefault("_ZELClient_UploadManager_ChunkSize", 131072));
    uploadManager->SetThrottleKBPS(static_cast<std::uint64_t>(
        services.GetUInt32WithDefault("_ZELClient_UploadManager_ThrottleKBPS", 0)));
    uploadManager->SetCleanupHours(
        services.GetUInt32WithDefault("_ZELClient_UploadManager_CleanupHours", 72));
}

void ConfigureAndResumeFastEvaluationManager(OptionsManager& options, const std::string& reportUrl,
                                             const std::string& relayUrl) {
    WorkerSetupServices& services = SetupServices();
    FastEvaluationWorker* worker = services.FastEvaluation();
    if (worker == nullptr) return;
    MastheadEncryption encryption;
    try {
        encryption = services.LoadEncryptionCertificateAndSignatures(services.ActionMasthead());
    } catch (const std::exception&) {
        // The worker goes on without an encryption certificate.
    }
    options.RefreshQueryControls();
    worker->SetComputerId(options.ComputerId());
    worker->SetReportUrl(reportUrl);
    worker->SetRelayUrl(relayUrl);
    worker->SetCarbonCopyLocation(options.GetRemoteQueryCarbonCopyLocation());
    worker->SetFastEvalCompatible(true);
    worker->SetReportEncryption(options.GetReportEncryption());
    worker->SetEncryptionCertificate(std::move(encryption.certificate));
    worker->SetMastheadSignatures(std::move(encryption.signatures));
    worker->SetStorageLocation(options.StorageLocation());
    worker->SetApparentServerDate(services.ApparentServerDate());
    worker->SetAuthHandler(AuthenticationHandler(
        StdToUTF8Ref(options.GetProxyUser()), StdToUTF8Ref(options.GetProxyPass()),
        StdToUTF8Ref(options.GetProxyDomain()), U8(""), U8(""),
        StdToUTF8Ref(options.GetProxyServer()), options.GetProxyPort(),
        options.GetEncryptedProxyCredInUse(), options.GetRequireTLS12(),
        options.GetIPFamilyPreferred()));
    worker->SetClientAuthenticationCredentials(services.ClientCredentials());
    std::vector<std::string> administrators;
    for (const AdministratorSetting& setting : services.AdministratorSettings())
        if (setting.exists && !setting.deleted && setting.value == "allow")
            administrators.push_back(setting.name);
    worker->SetAdministrators(administrators);
    // The setting is in seconds, the co-process's time-out in milliseconds.
    worker->SetOvkIdleTimeout(options.GetQCIdleTimeout() * 1000);
    worker->SetOvkBudgetingValues(options.GetQCSleepTime(), options.GetQCWorkTime(),
                                  options.GetQCInterruptSeconds());
    worker->SetOperatorMaxQueryTime(options.GetQCMoMaxQueryTime(), options.GetQCNmoMaxQueryTime());
    worker->Resume(30);
}

void ConfigureAndResumeHttpServerManager(OptionsManager& options) {
    WorkerSetupServices& services = SetupServices();
    HttpServerWorker* worker = services.HttpServer();
    if (worker == nullptr || !options.GetVornhiveEnabled()) return;
    options.RefreshHttpServerControls();
    worker->SetMastheadLocation(services.ActionMasthead());
    worker->RefreshHttpServerConfiguration(options);
    if (worker->ShouldStartHttpServer()) worker->Resume(30);
}

SetupClientAuthenticationResult SetupClientAuthentication(OptionsManager& options) {
    WorkerSetupServices& services = SetupServices();
    std::uint64_t id = options.ComputerId();
    const FileLocation keyStorage = options.KeyStorageLocation();
    if (!services.ClientCertificateExists(keyStorage))
        return SetupClientAuthenticationResult::NotSetUp;
    if (id == 0) {
        services.ResetClientAuthentication(keyStorage);
        return SetupClientAuthenticationResult::NotSetUp;
    }
    const FileLocation masthead = services.ActionMasthead();
    try {
        services.SetupForClientAuthentication(id, masthead, keyStorage);
        return SetupClientAuthenticationResult::SetUp;
    } catch (const std::exception&) {
        // The client certificate is no longer accepted: renew it through the relay.
    }
    const std::string name = services.SelectedRelayLogicalName();
    const bool throughLocalhost = ShouldUpdateCertificateThroughLocalhost();
    options.SetConfiguration(throughLocalhost, URLPath(StdToUTF8Ref(name)));
    URL relay;
    options.GetBaseRelayUrl(relay);
    const std::string relayText = UTF8ToStd(relay.UText());
    AuthenticationHandler handler = BuildAuthenticationHandlerForExpiredertificateUpdate(
        throughLocalhost, URLPath(relay.UText()), options);
    return services.UpdateAuthenticationCertificate(id, masthead, keyStorage, handler, relayText)
               ? SetupClientAuthenticationResult::SetUp
               : SetupClientAuthenticationResult::CertificateExpired;
}

bool ShouldUpdateCertificateThroughLocalhost() {
    bool relay = false, server = false;
    SetupServices().HaveLocalServices(relay, server);
    return relay || server;
}

AuthenticationHandler
BuildAuthenticationHandlerForExpiredertificateUpdate(bool throughLocalhost, const URLPath& relayUrl,
                                                     OptionsManager& options) {
    if (throughLocalhost)
        return AuthenticationHandler(U8(""), U8(""), U8(""), U8(""), U8(""), U8(""), 0, false,
                                     options.GetRequireTLS12(), options.GetIPFamilyPreferred());
    std::string server;
    std::uint16_t port = 0;
    if (!SetupServices().FirstProxyRoute(relayUrl, server, port) ||
        (!server.empty() && server.front() == ':')) {
        // No list, or direct: no proxy.
        server.clear();
        port = 0;
    }
    return AuthenticationHandler(StdToUTF8Ref(options.GetProxyUser()),
                                 StdToUTF8Ref(options.GetProxyPass()),
                                 StdToUTF8Ref(options.GetProxyDomain()), U8(""), U8(""),
                                 StdToUTF8Ref(server), port, options.GetEncryptedProxyCredInUse(),
                                 options.GetRequireTLS12(), options.GetIPFamilyPreferred());
}
