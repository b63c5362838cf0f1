// The default services of an archive build: the agent's clock, logs, options, registration server
// and client authentication, and the report writer's envelope writers. (The control manager's
// stop request is asked in ArchiveBuild.cpp: its stop reasons clash with the debug log's names.)
#include "agent/reports/archive/ArchiveBuild.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/reports/ReportFileServices.h"
#include "agent/settings/encodings/ClientTranscode.h"

namespace {

ArchiveBuildServices* gPluggedArchiveBuildServices = nullptr;

// The credentials lent to the index signer; kept until the next request. Never destroyed: the
// crypto library that would free them may be gone when the process exits.
ClientAuthenticationCredentials& HeldCredentials() {
    static auto* credentials = new ClientAuthenticationCredentials;
    return *credentials;
}

} // namespace

Instant ArchiveBuildServices::Now() {
    return Instant::Now();
}

void ArchiveBuildServices::BalanceCpu() {
    ClientCpuBudget::The().Balance();
}

void ArchiveBuildServices::DebugMessage(std::string_view text) {
    ::DebugMessage(text);
}

void ArchiveBuildServices::DebugMessage(std::string_view text, const FileLocation& location) {
    ::DebugMessage(text, location);
}

void ArchiveBuildServices::LogEntry(std::string_view text) {
    Log::MakeEntry(text);
}

std::string ArchiveBuildServices::ReportEncryption() {
    switch (OptionsManager::The().GetReportEncryption()) {
    case OptionsManager::EncryptionRequired:
        return "required";
    case OptionsManager::EncryptionOptional:
        return "optional";
    default:
        return "none";
    }
}

bool ArchiveBuildServices::ArchiveAllowUTF8() {
    return OptionsManager::The().ArchiveAllowUTF8();
}

IANANamedTextEncoding ArchiveBuildServices::ExchangeEncoding() {
    std::string name;
    GetClientTranscodeZqvSetName(name);
    return IANANamedTextEncoding(name.empty() ? std::string("UTF-8") : name);
}

bool ArchiveBuildServices::IsAuthenticationCompatible() {
    return RegistrationManager::The().IsAuthenticationCompatible();
}

bool ArchiveBuildServices::IsArchive64Compatible() {
    return RegistrationManager::The().IsArchive64Compatible();
}

bool ArchiveBuildServices::IsEncryptionCompatible() {
    return RegistrationManager::The().IsEncryptionCompatible();
}

bool ArchiveBuildServices::SigningCredentials(X509*& certificate, EVP_PKEY*& privateKey) {
    ClientAuthentication& authentication = ClientAuthentication::The();
    if (!authentication.HaveAuthenticationCertificate()) return false;
    ClientAuthenticationCredentials& held = HeldCredentials();
    held = authentication.GetClientAuthenticationCredentials();
    certificate = held.certificate.Get();
    privateKey = held.privateKey.Get();
    return certificate != nullptr && privateKey != nullptr;
}

X509* ArchiveBuildServices::LoadEncryptionCertificate() {
    static auto* held = new AutoX509;
    return LoadActionSiteEncryptionCertificate(*held);
}

std::unique_ptr<SignedDataWriter> ArchiveBuildServices::MakeSignedDataWriter() {
    return ReportServices().MakeSignedDataWriter();
}

std::unique_ptr<EncryptedFileWriter> ArchiveBuildServices::MakeEncryptedFileWriter() {
    return ReportServices().MakeEncryptedFileWriter();
}

ArchiveBuildServices& ArchiveBuilding() {
    static ArchiveBuildServices defaults;
    return gPluggedArchiveBuildServices ? *gPluggedArchiveBuildServices : defaults;
}

void SetArchiveBuildServices(ArchiveBuildServices* services) {
    gPluggedArchiveBuildServices = services;
}
