// The signature set: verification of each signer against the content's digests, authorisation by
// a policy, and the decision.
#include "agent/crypto/signatures/SignatureSets.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/crypto/envelopes/hashalgorithms/MultipleSignatures.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/errors/ExceptionCopier.h"

#include <utility>
#include <vector>

namespace {

// PKCS7_ctrl's command that asks whether a signed object is detached.
constexpr int pkcs7ControlGetDetached = 2;

// The digests whose multiple-signatures links are checked.
const HashAlgorithmSet& LinkedDigests() {
    static const HashAlgorithmSet linked(nidSHA1, nidSHA256);
    return linked;
}

bool IsSignedData(PKCS7* signature) {
    return signature && signature->type &&
           Crypto().OBJ_obj2nid(signature->type) == pkcs7SignedNID && signature->d;
}

bool IsDetachedSignature(PKCS7* signature) {
    return IsSignedData(signature) &&
           Crypto().PKCS7_ctrl(signature, pkcs7ControlGetDetached, 0, nullptr) != 0;
}

OPENSSL_STACK* SignerInfos(PKCS7* signature) {
    return GetSigned(signature)->signer_info;
}

// The NID of the signer info's digest algorithm; 0 without one.
int DigestNID(PKCS7_SIGNER_INFO* signer) {
    if (!signer->digest_alg) return 0;
    const ASN1_OBJECT* algorithm = nullptr;
    Crypto().X509_ALGOR_get0(&algorithm, nullptr, nullptr, signer->digest_alg);
    return algorithm ? Crypto().OBJ_obj2nid(algorithm) : 0;
}

// The receiver of the signer's digest algorithm, or null.
const OpenSSLHashReceiver* GetHasher(const HashSet& hashes, PKCS7_SIGNER_INFO* signer) {
    const int nid = DigestNID(signer);
    return nid ? hashes.Get(nid) : nullptr;
}

template <class T, std::size_t N>
void ReleaseAll(ExtensibleArray<T, N>& array) {
    array.ReleaseAll();
}

} // namespace

NoAuthorizedDigestAlgorithm::NoAuthorizedDigestAlgorithm(const UStringRef<UTF8>& name) {
    message_ = EncodingCast<UStringRef<UTF8>>("Digest Algorithm \"");
    message_ += name;
    message_ += EncodingCast<UStringRef<UTF8>>("\" not allowed or invalid");
}

UStringRef<UTF8> NoAuthorizedDigestAlgorithm::uwhat() const noexcept {
    return message_.Ref();
}

PKCS7SignatureSet::~PKCS7SignatureSet() {
    lastError_.reset();
    Clear();
}

void PKCS7SignatureSet::Clear() {
    ReleaseAll(authorizedSignatures_);
    ReleaseAll(authorized_);
    ReleaseAll(verified_);
    ReleaseAll(supporting_);
    ReleaseAll(signatures_);
}

void PKCS7SignatureSet::Add(AutoPKCS7 signature) {
    // Its revocation lists wait until a signer of it is authorised: anyone can sign something and
    // attach lists.
    if (!IsDetachedSignature(signature.Get())) return;
    signatures_.Emplace(std::move(signature));
}

void PKCS7SignatureSet::AddContextualCertificates(stack_st_X509* certificates) {
    if (X509StackCount(certificates) == 0) return;
    if (!contextual_.Get()) {
        contextual_ = DuplicateX509Stack(certificates);
        return;
    }
    PushX509(contextual_, certificates);
}

void PKCS7SignatureSet::ClearContextualCertificates() {
    contextual_ = AutoX509Stack();
}

void PKCS7SignatureSet::VerifySigners(const HashSet& hashes) {
    ReleaseAll(verified_);
    for (std::size_t i = 0; i < signatures_.Count(); ++i)
        VerifySignersFromSignature(signatures_[i].Get(), hashes);
}

stack_st_X509* PKCS7SignatureSet::SupportingCertificates(PKCS7* signature) {
    if (!signature) return nullptr;
    stack_st_X509* own = GetSigned(signature)->cert;
    if (X509StackCount(own) == 0) return contextual_.Get();
    if (!contextual_.Get()) return own;
    return supporting_.Emplace(Merge(own, contextual_.Get())).Get();
}

void PKCS7SignatureSet::VerifySignersFromSignature(PKCS7* signature, const HashSet& hashes) {
    if (!signature) return;
    OPENSSL_STACK* signers = SignerInfos(signature);
    const int count = signers ? Crypto().sk_num(signers) : 0;
    for (int i = 0; i < count; ++i) {
        auto* signer = static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(signers, i));
        if (!signer) continue;
        stack_st_X509* certificates = SupportingCertificates(signature);
        for (int c = 0; c < X509StackCount(certificates); ++c) {
            X509* certificate = X509StackAt(certificates, c);
            if (Matches(signer, certificate))
                VerifySigner(signature, signer, certificate, certificates, hashes);
        }
    }
}

void PKCS7SignatureSet::VerifySigner(PKCS7* signature, PKCS7_SIGNER_INFO* signer, X509* certificate,
                                     stack_st_X509* certificates, const HashSet& hashes) {
    if (!IsSignedData(signature) || !signer || !certificate) return;
    const OpenSSLHashReceiver* hasher = GetHasher(hashes, signer);
    if (!hasher || !hasher->Bio()) return;
    const UStringRef<UTF8> name = LookupHashAlgorithmName(DigestNID(signer));
    if (!AllowableHashAlgorithms::The().IsSignatureAlgorithm(name)) {
        RecordFailure(
            AutoPtr<CaughtException>(new CaughtExceptionOfType<NoAuthorizedDigestAlgorithm>(
                NoAuthorizedDigestAlgorithm(name))));
        return;
    }
    SignatureVerify(hasher->Bio(), signature, signer, certificate);
    VerifyMultiSignatures(SignerInfos(signature), signer, LinkedDigests(), certificates);
    verified_.Emplace(X509Signer{certificate, certificates, signer});
}

void PKCS7SignatureSet::RecordFailure(AutoPtr<CaughtException> failure) {
    lastError_ = std::move(failure);
}

void PKCS7SignatureSet::AuthorizeSigners(const PKCS7SignaturePolicy& policy) {
    ReleaseAll(authorizedSignatures_);
    ReleaseAll(authorized_);
    for (std::size_t i = 0; i < verified_.Count(); ++i) {
        try {
            AutoX509Stack chain = policy.AuthorizeSigner(VerifiedSigner(i));
            if (!chain.Get()) continue;
            authorized_.Emplace(std::move(chain));
            authorizedSignatures_.Emplace(SignatureOf(verified_[i].signerInfo));
        } catch (...) {
            RecordFailure(CopyCurrentException());
        }
    }
    StoreAuthorizedRevocations();
    DropRevokedChains();
}

void PKCS7SignatureSet::StoreAuthorizedRevocations() {
    for (std::size_t i = 0; i < signatures_.Count(); ++i) {
        PKCS7* signature = signatures_[i].Get();
        bool authorised = false;
        for (std::size_t a = 0; a < authorizedSignatures_.Count() && !authorised; ++a)
            authorised = authorizedSignatures_[a] == signature;
        if (!authorised) continue;
        try {
            AutoX509Stack certificates = DuplicateX509Stack(GetSigned(signature)->cert);
            PushX509(certificates, contextual_.Get());
            StoreRevocations(signature, certificates.Get(), X509RevocationStore::The());
        } catch (...) {
            RecordFailure(CopyCurrentException());
        }
    }
}

void PKCS7SignatureSet::DropRevokedChains() {
    std::vector<std::pair<AutoX509Stack, PKCS7*>> kept;
    for (std::size_t i = 0; i < authorized_.Count(); ++i) {
        try {
            CheckRevocation(authorized_[i].Get(), X509RevocationStore::The());
            kept.emplace_back(std::move(authorized_[i]), authorizedSignatures_[i]);
        } catch (...) {
            RecordFailure(CopyCurrentException());
        }
    }
    ReleaseAll(authorized_);
    ReleaseAll(authorizedSignatures_);
    for (auto& [chain, signature] : kept) {
        authorized_.Emplace(std::move(chain));
        authorizedSignatures_.Emplace(signature);
    }
}

PKCS7* PKCS7SignatureSet::SignatureOf(PKCS7_SIGNER_INFO* signer) const {
    for (std::size_t i = 0; i < signatures_.Count(); ++i) {
        OPENSSL_STACK* signers = SignerInfos(signatures_[i].Get());
        const int count = signers ? Crypto().sk_num(signers) : 0;
        for (int s = 0; s < count; ++s)
            if (Crypto().sk_value(signers, s) == signer) return signatures_[i].Get();
    }
    return nullptr;
}

void PKCS7SignatureSet::ThrowAuthorizationError() {
    if (verified_.Count() > 0 && authorized_.Count() > 0) return;
    if (lastError_) throw NoAuthorizedSignature(std::move(lastError_));
    if (verified_.Count() == 0) throw NoVerifiedSignature();
    throw NoAuthorizedSignature();
}

X509Signer PKCS7SignatureSet::VerifiedSigner(unsigned long index) const {
    if (index >= verified_.Count()) throw BadSignerIndex();
    return verified_[index];
}

unsigned long PKCS7SignatureSet::VerifiedSignerCount() const {
    return static_cast<unsigned long>(verified_.Count());
}

stack_st_X509* PKCS7SignatureSet::AuthorizedSigner(unsigned long index) const {
    if (index >= authorized_.Count()) throw BadSignerIndex();
    return authorized_[index].Get();
}

unsigned long PKCS7SignatureSet::AuthorizedSignerCount() const {
    return static_cast<unsigned long>(authorized_.Count());
}

void SignatureSet::AuthorizeSigners(const SignatureAcceptancePolicy& policy) {
    if (const auto* pkcs7 = dynamic_cast<const PKCS7SignaturePolicy*>(&policy))
        PKCS7SignatureSet::AuthorizeSigners(*pkcs7);
}
