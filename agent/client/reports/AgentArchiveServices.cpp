// The archive build's and the archive manager's services over the agent: the clock, the control
// manager, the CPU budget, the logs, the options, the registration server, the client
// authentication, the masthead's encryption certificate, the allowed signature algorithms and
// the report writer's envelope writers.
#include "agent/client/reports/AgentReportFileServices.h"

#include "agent/client/ClientDebugMessages.h"
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/reports/ReportFileServices.h"
#include "agent/reports/archive/ArchiveBuild.h"
#include "agent/reports/archive/ArchiveManager.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "foundation/core/textview/StdTextViews.h"

#include <string>
#include <vector>

namespace {

class AgentArchiveBuildServices final : public ArchiveBuildServices {
public:
    Instant Now() override { return Instant::Now(); }
    bool StopRequested() override { return ControlManager::The().GetStopRequest(); }
    void BalanceCpu() override { ClientCpuBudget::The().Balance(); }
    void DebugMessage(std::string_view text) override { ClientDebug::DebugMessage(text); }
    void DebugMessage(std::string_view text, const FileLocation& location) override {
        ClientDebug::DebugMessage(text, location);
    }
    void LogEntry(std::string_view text) override { Log::MakeEntry(text); }

    std::string ReportEncryption() override {
        switch (OptionsManager::The().GetReportEncryption()) {
        case OptionsManager::EncryptionRequired:
            return "required";
        case OptionsManager::EncryptionOptional:
            return "optional";
        default:
            return "none";
        }
    }
    bool ArchiveAllowUTF8() override { return OptionsManager::The().ArchiveAllowUTF8(); }
    IANANamedTextEncoding ExchangeEncoding() override {
        std::string name;
        GetClientTranscodeZqvSetName(name);
        return IANANamedTextEncoding(name.empty() ? std::string("UTF-8") : name);
    }
    bool IsAuthenticationCompatible() override {
        return RegistrationManager::The().IsAuthenticationCompatible();
    }
    bool IsArchive64Compatible() override {
        return RegistrationManager::The().IsArchive64Compatible();
    }
    bool IsEncryptionCompatible() override {
        return RegistrationManager::The().IsEncryptionCompatible();
    }

    bool SigningCredentials(X509*& certificate, EVP_PKEY*& privateKey) override {
        ClientAuthentication& authentication = ClientAuthentication::The();
        if (!authentication.HaveAuthenticationCertificate()) return false;
        ClientAuthenticationCredentials& held = HeldCredentials();
        held = authentication.GetClientAuthenticationCredentials();
        certificate = held.certificate.Get();
        privateKey = held.privateKey.Get();
        return certificate != nullptr && privateKey != nullptr;
    }
    X509* LoadEncryptionCertificate() override {
        // Never destroyed, as the credentials below.
        static auto* held = new AutoX509;
        return LoadActionSiteEncryptionCertificate(*held);
    }
    std::unique_ptr<SignedDataWriter> MakeSignedDataWriter() override {
        return ReportServices().MakeSignedDataWriter();
    }
    std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() override {
        return ReportServices().MakeEncryptedFileWriter();
    }

private:
    // The credentials lent to the index signer; kept until the next request. Never destroyed:
    // the crypto library that would free them may be gone when the process exits.
    static ClientAuthenticationCredentials& HeldCredentials() {
        static auto* credentials = new ClientAuthenticationCredentials;
        return *credentials;
    }
};

class AgentArchiveManagerServices final : public ArchiveManagerServices {
public:
    Instant Now() override { return Instant::Now(); }
    void DebugMessage(std::string_view text) override { ClientDebug::DebugMessage(text); }
    HashAlgorithms SignatureAlgorithms() override {
        return AllowableHashAlgorithms::The().GetSignatureAlgorithms();
    }
    bool AccelerateForUI() override { return ControlManager::The().GetAccelerateForUI(); }
    void BuildArchive(const ArchiveFolders& folders, std::uint64_t computerId,
                      const HashAlgorithms& algorithms) override {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < algorithms.size(); ++i)
            names.push_back(UTF8ToStd(algorithms[i]));
        ::BuildArchive(folders, computerId, names);
    }
};

} // namespace

void InstallArchiveServices() {
    static AgentArchiveBuildServices build;
    static AgentArchiveManagerServices manager;
    SetArchiveBuildServices(&build);
    InstallArchiveManagerServices(&manager);
}
