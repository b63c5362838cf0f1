// The base signature policy's trusted store and authorisation sequence, and the texts of the
// failure of a signature set.
#include "agent/crypto/envelopes/policies/SignaturePolicies.h"

#include "agent/crypto/revocations/RevocationStore.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"

#include <mutex>
#include <string>
#include <typeinfo>

namespace {

// The library's certificate purpose of S/MIME signing.
constexpr int purposeSMIMESign = 4;

} // namespace

PKCS7SignaturePolicy::PKCS7SignaturePolicy() : trusted_(NewX509_STORE()) {}

void PKCS7SignaturePolicy::AddTrustedCertificate(X509* certificate) {
    AddToX509_STOREIfNecessary(trusted_.Get(), certificate);
}

void PKCS7SignaturePolicy::ClearTrustedCertificates() {
    X509VerifyCallback* callback = Crypto().X509_STORE_get_verify_cb(trusted_.Get());
    AutoX509_STORE fresh = NewX509_STORE();
    if (callback) SetVerifyCallback(fresh.Get(), callback);
    trusted_ = std::move(fresh);
}

void PKCS7SignaturePolicy::IgnoreTimeErrors() {
    SetVerifyCallback(trusted_.Get(), &IgnoreTimeErrorsWhenVerifying);
}

AutoX509Stack PKCS7SignaturePolicy::AuthorizeSigner(const X509Signer& signer) const {
    CheckIntent(signer.signerInfo);
    AutoX509Stack chain = BuildCertificateChain(trusted_.Get(), signer);
    CheckRevocation(chain.Get(), X509RevocationStore::The());
    CheckAuthorization({signer.certificate, signer.certificates, signer.signerInfo, chain.Get()});
    return chain;
}

AutoX509Stack PKCS7SignaturePolicy::BuildCertificateChain(X509_STORE* trusted,
                                                          const X509Signer& signer) const {
    if (!trusted) throw NoTrustedCertificates();
    AutoX509_STORE_CTX context(trusted, signer.certificate, signer.certificates);
    Crypto().X509_STORE_CTX_set_purpose(context.Get(), purposeSMIMESign);
    VerifyCertificates(context);
    AutoX509Stack chain(Crypto().X509_STORE_CTX_get1_chain(context.Get()));
    if (!chain.Get()) throw CreateX509StackFailed();
    return chain;
}

void PKCS7SignaturePolicy::CheckIntent(PKCS7_SIGNER_INFO*) const {}

struct NoAuthorizedSignature::Record {
    AutoPtr<CaughtException> cause;
    std::once_flag made;
    CopiedUString<UTF8> message;
    std::string localMessage;
};

NoAuthorizedSignature::NoAuthorizedSignature() : record_(std::make_shared<Record>()) {}

NoAuthorizedSignature::NoAuthorizedSignature(AutoPtr<CaughtException> cause)
    : NoAuthorizedSignature() {
    record_->cause = std::move(cause);
}

const CaughtException* NoAuthorizedSignature::Cause() const noexcept {
    return record_->cause.get();
}

// The local text is the UTF-8 text converted; when the local encoding cannot hold it, the class
// name with the cause's own local text.
void NoAuthorizedSignature::Make() const {
    Record& record = *record_;
    std::call_once(record.made, [&] {
        CopiedUString<UTF8> message(DebuggableException::uwhat());
        if (record.cause) {
            message += EncodingCast<UStringRef<UTF8>>(" (");
            message += record.cause->uwhat();
            message += EncodingCast<UStringRef<UTF8>>(")");
        }
        try {
            AutoUString<Local8Bit> local = UnixPlatform::ToLocal8Bit(message.Ref());
            record.localMessage.assign(local.begin(), local.end());
        } catch (...) {
            record.localMessage = DebuggableException::what();
            if (record.cause) record.localMessage += std::string(" (") + record.cause->what() + ")";
        }
        record.message = std::move(message);
    });
}

UStringRef<UTF8> NoAuthorizedSignature::uwhat() const noexcept {
    try {
        Make();
    } catch (...) {
        return DebuggableException::uwhat();
    }
    return record_->message.Ref();
}

const char* NoAuthorizedSignature::what() const noexcept {
    try {
        Make();
    } catch (...) {
        return DebuggableException::what();
    }
    return record_->localMessage.c_str();
}
