// The worker set-up's services of the agent: the client section of the settings store, the
// proxy route of the relay selection's list, the local services and the apparent server date of
// the registration manager, the workers the start-up made, the masthead's encryption, and the
// client-authentication operations of the agent's client certificate.
#include "agent/client/AgentServices.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/main/workers/WorkerSetup.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/net/relayselect/RelayNames.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RelayRegistration.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/sites/masthead/EncryptionCertificate.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/textview/StdTextViews.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace {

class AgentWorkerSetupServices final : public WorkerSetupServices {
public:
    std::string GetStringWithDefault(std::string_view name, std::string_view fallback) override {
        return UTF8ToStd(ZELClientSettingStore().GetStringWithDefault(StdToUTF8Ref(name),
                                                                      StdToUTF8Ref(fallback)));
    }
    std::uint32_t GetUInt32WithDefault(std::string_view name, std::uint32_t fallback) override {
        return ZELClientSettingStore().GetUInt32WithDefault(StdToUTF8Ref(name), fallback);
    }
    // The first route of the relay selection's proxy list for `relay`, from the proxy settings.
    bool FirstProxyRoute(const URLPath& relay, std::string& host, std::uint16_t& port) override {
        RelayProxyList list;
        InitializeProxyList(relay, list);
        if (list.routes.empty()) return false;
        host = list.routes.front().host;
        port = list.routes.front().port;
        return true;
    }
    void HaveLocalServices(bool& relay, bool& server) override {
        RegistrationManager::The().HaveLocalServices(server, relay);
    }
    std::string SelectedRelayLogicalName() override {
        return RelayLogicalName(SelectedHostSelectorEntry());
    }
    FileLocation ActionMasthead() override { return UnixPlatform::ActionMasthead(); }
    std::vector<AdministratorSetting> AdministratorSettings() override {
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

    FastEvaluationWorker* FastEvaluation() override { return fastEvaluation; }
    HttpServerWorker* HttpServer() override { return httpServer; }
    // The masthead's encryption certificate and its signatures as they verified; a masthead
    // without an encryption certificate still hands on its signatures.
    MastheadEncryption
    LoadEncryptionCertificateAndSignatures(const FileLocation& masthead) override {
        auto signatures = std::make_shared<SignatureSet>();
        MastheadEncryption encryption;
        try {
            encryption.certificate =
                ::LoadEncryptionCertificateAndSignatures(masthead, *signatures);
        } catch (const NoEncryptionCertificateFound&) {
        }
        encryption.signatures = std::move(signatures);
        return encryption;
    }
    Instant ApparentServerDate() override {
        return RegistrationManager::The().GetApparentServerDate();
    }
    ClientAuthenticationCredentials ClientCredentials() override {
        return ClientAuthentication::The().GetClientAuthenticationCredentials();
    }

    bool ClientCertificateExists(const FileLocation& keyStorage) override {
        const FileLocation file = keyStorage.Child(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE);
        std::error_code error;
        return std::filesystem::exists(UTF8ToStd(file.PathRef()), error);
    }
    void ResetClientAuthentication(const FileLocation& keyStorage) override {
        ClientAuthentication::The().ResetClientAuthentication(keyStorage);
    }
    void SetupForClientAuthentication(std::uint64_t computerId, const FileLocation& masthead,
                                      const FileLocation& keyStorage) override {
        ClientAuthentication::The().SetupForClientAuthentication(computerId, masthead, keyStorage);
    }
    // The renewal of a certificate the relay no longer accepts, at start-up: an automatic update
    // over the selected relay, which must prove itself when the relay requires authentication.
    bool UpdateAuthenticationCertificate(std::uint64_t& computerId, const FileLocation& masthead,
                                         const FileLocation& keyStorage,
                                         AuthenticationHandler& handler,
                                         std::string_view relayUrl) override {
        std::string message;
        const bool updated = ClientAuthentication::The().UpdateAuthenticationCertificate(
            computerId, masthead, keyStorage, handler, false,
            OptionsManager::The().GetAuthenticationRequired(), relayUrl, message);
        if (!updated && !message.empty())
            Log::MakeEntry("Client certificate update failed: " + message);
        return updated;
    }

    FastEvaluationWorker* fastEvaluation = nullptr;
    HttpServerWorker* httpServer = nullptr;
};

} // namespace

void InstallWorkerServices(FastEvaluationWorker* fastEvaluation, HttpServerWorker* httpServer) {
    static AgentWorkerSetupServices services;
    services.fastEvaluation = fastEvaluation;
    services.httpServer = httpServer;
    SetWorkerSetupServices(&services);
}
