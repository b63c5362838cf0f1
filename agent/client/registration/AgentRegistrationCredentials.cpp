// Registration's use of the client credentials: the envelope of a text for the client CA
// certificate, and the certificate refresh periods of the action-site masthead.
#include "agent/client/registration/AgentRegistrationServices.h"

#include "agent/crypto/envelopes/encrypted/PKCS7Encryptor.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/settings/PlatformOptions.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/streams/StringReceiver.h"

#include <exception>

std::string AgentRegistrationServices::EncryptForCaCertificate(std::string_view text) {
    try {
        const ClientAuthenticationCredentials held =
            ClientAuthentication::The().GetClientAuthenticationCredentials();
        if (!held.caCertificate.Get()) return {};
        AutoX509Stack recipients = CreateX509Stack();
        PushX509(recipients, held.caCertificate.Get());
        std::string envelope;
        StringReceiver output(envelope);
        PKCS7Encryptor encryptor;
        StartReceiveAndEnd(encryptor(output, recipients.Get(), Crypto().EVP_aes_256_cbc()),
                           ConstData(text));
        return UTF8ToStd(Base64EncodeU(ConstData(std::string_view(envelope))).Ref());
    } catch (const std::exception&) {
        return {};
    }
}

void AgentRegistrationServices::CertificateRefreshIntervals(TimeInterval& validity,
                                                            TimeInterval& refreshBefore) {
    const CertificateRefreshSettings settings(UnixPlatform::ActionMasthead());
    validity = settings.clientCertificateValidity;
    refreshBefore = settings.refreshBefore;
}
