// The agent's report services: the registration server's capabilities and date, the masthead's
// encryption certificate, the client certificate that signs reports, the inspectors' view of the
// encryption, and the allowed signature hash algorithms.
#include "agent/client/reports/AgentReportServices.h"

#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/reports/ReportFileServices.h"

#include <string>

bool AgentReportServices::IsEncryptionCompatible() {
    return RegistrationManager::The().IsEncryptionCompatible();
}

bool AgentReportServices::IsActivationsCompatible() {
    return RegistrationManager::The().IsActivationsCompatible();
}

bool AgentReportServices::IsSignedReportCompatible() {
    return RegistrationManager::The().IsSignedReportCompatible();
}

bool AgentReportServices::IsShaNextCompatible() {
    return RegistrationManager::The().IsShaNextCompatible();
}

Instant AgentReportServices::ApparentServerDate() {
    return RegistrationManager::The().GetApparentServerDate();
}

X509* AgentReportServices::LoadEncryptionCertificate() {
    // Never destroyed: the crypto library that would free it may be gone when the process exits.
    static auto* held = new AutoX509;
    return LoadActionSiteEncryptionCertificate(*held);
}

bool AgentReportServices::SigningCredentials(ClientAuthenticationCredentials& credentials) {
    ClientAuthentication& authentication = ClientAuthentication::The();
    if (!authentication.HaveAuthenticationCertificate()) return false;
    credentials = authentication.GetClientAuthenticationCredentials();
    return credentials.certificate.Get() != nullptr && credentials.privateKey.Get() != nullptr;
}

void AgentReportServices::SetEncryptReportContext(bool encrypted, bool desired,
                                                  std::string_view failure) {
    const std::string text(failure);
    ::SetEncryptReportContext(encrypted, desired, text.c_str());
}

// The masthead's list, as the deployment allows it.
HashAlgorithms AgentReportServices::SignatureAlgorithms() {
    return AllowableHashAlgorithms::The().GetSignatureAlgorithms();
}
