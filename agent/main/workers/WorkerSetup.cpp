#include "agent/main/workers/WorkerSetup.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/main/upload/UploadManager.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/net/relayselect/RelayNames.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/textview/StdTextViews.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace {

WorkerSetupServices defaultWorkerSetupServices;
WorkerSetupServices* workerSetupServices = &defaultWorkerSetupServices;

FileLocation ClientCertificateFile(const FileLocation& keyStorage) {
    return keyStorage.Child(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE);
}

} // namespace

std::string WorkerSetupServices::GetStringWithDefault(std::string_view name,
                                                      std::string_view fallback) {
    return UTF8ToStd(
        ZELClientSettingStore().GetStringWithDefault(StdToUTF8Ref(name), StdToUTF8Ref(fallback)));
}

std::uint32_t WorkerSetupServices::GetUInt32WithDefault(std::string_view name,
                                                        std::uint32_t fallback) {
    return ZELClientSettingStore().GetUInt32WithDefault(StdToUTF8Ref(name), fallback);
}

bool WorkerSetupServices::FirstProxyRoute(const URLPath&, std::string&, std::uint16_t&) {
    return false;
}

void WorkerSetupServices::HaveLocalServices(bool& relay, bool& server) {
    relay = false;
    server = false;
}

std::string WorkerSetupServices::SelectedRelayLogicalName() {
    return RelayLogicalName(SelectedHostSelectorEntry());
}

FileLocation WorkerSetupServices::ActionMasthead() {
    return UnixPlatform::ActionMasthead();
}

bool WorkerSetupServices::ClientCertificateExists(const FileLocation& keyStorage) {
    std::error_code error;
    return std::filesystem::exists(UTF8ToStd(ClientCertificateFile(keyStorage).PathRef()), error);
}

std::vector<AdministratorSetting> WorkerSetupServices::AdministratorSettings() {
    std::vector<AdministratorSetting> settings;
    for (auto setting = UnixPlatform::ZELSettingStore().FindSection(U8("Administrators"));
         !setting.AtEnd(); ++setting) {
        AdministratorSetting entry;
        entry.name = UTF8ToStd(setting->Name().Ref());
        entry.exists = setting->Exists();
        entry.deleted = setting->Deleted();
        if (entry.exists && !entry.deleted) entry.value = UTF8ToStd(setting->Value().Ref());
        settings.push_back(std::move(entry));
    }
    return settings;
}

MastheadEncryption
WorkerSetupServices::LoadEncryptionCertificateAndSignatures(const FileLocation&) {
    return {};
}

void WorkerSetupServices::ResetClientAuthentication(const FileLocation&) {}

void WorkerSetupServices::SetupForClientAuthentication(std::uint64_t, const FileLocation&,
                                                       const FileLocation&) {}

bool WorkerSetupServices::UpdateAuthenticationCertificate(std::uint64_t&, const FileLocation&,
                                                          const FileLocation&,
                                                          AuthenticationHandler&,
                                                          std::string_view) {
    return false;
}

bool WorkerSetupServicesInstalled() {
    return workerSetupServices != &defaultWorkerSetupServices;
}

void SetWorkerSetupServices(WorkerSetupServices* services) {
    workerSetupServices = services != nullptr ? services : &defaultWorkerSetupServices;
}

void ConfigureUploadManager(const std::unique_ptr<UploadManager>& uploadManager) {
    ConfigureUploadManager(uploadManager.get());
}

void ConfigureUploadManager(UploadManager* uploadManager) {
    if (uploadManager == nullptr || !uploadManager->IsPaused()) return;
    WorkerSetupServices& services = *workerSetupServices;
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
    WorkerSetupServices& services = *workerSetupServices;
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
    WorkerSetupServices& services = *workerSetupServices;
    HttpServerWorker* worker = services.HttpServer();
    if (worker == nullptr || !options.GetVornhiveEnabled()) return;
    options.RefreshHttpServerControls();
    worker->SetMastheadLocation(services.ActionMasthead());
    worker->RefreshHttpServerConfiguration(options);
    if (worker->ShouldStartHttpServer()) worker->Resume(30);
}

SetupClientAuthenticationResult SetupClientAuthentication(OptionsManager& options) {
    WorkerSetupServices& services = *workerSetupServices;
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
    workerSetupServices->HaveLocalServices(relay, server);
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
    if (!workerSetupServices->FirstProxyRoute(relayUrl, server, port) ||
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
