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

// The last test makes sure that the signed-data body is present, not only the type, because
// GetSigned's result is dereferenced without a null check elsewhere.
bool IsSignedData(PKCS7* signature) {
    return signature && signature->type &&
           Crypto().OBJ_obj2nid(signature->type) == pkcs7SignedNID && signature->d;
}

bool IsDetachedSignature(PKCS7* signature) {
    // IsSignedData comes first and short-circuits, so PKCS7_ctrl is never called with null or with
    // an object of another type.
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
    // 0 is OpenSSL's undefined NID, so a signer without a recognisable algorithm gets null here
    // without a lookup in the hashes.
    return nid ? hashes.Get(nid) : nullptr;
}

// Where a signer info sits: the index of its signature and its index among that signature's
// signer infos; the signature count when no signature holds it.
template <std::size_t N>
std::pair<std::size_t, int> PlaceOf(const ExtensibleArray<AutoPKCS7, N>& signatures,
                                    PKCS7_SIGNER_INFO* signer) {
    // Signer infos are compared by address, not by content, so an equal signer info in a
    // duplicated signature is not found. With two signer infos in the first signature and one in
    // the second, the last of them is at {1, 0}.
    for (std::size_t i = 0; i < signatures.Count(); ++i) {
        OPENSSL_STACK* signers = SignerInfos(signatures[i].Get());
        const int count = signers ? Crypto().sk_num(signers) : 0;
        for (int s = 0; s < count; ++s)
            if (Crypto().sk_value(signers, s) == signer) return {i, s};
    }
    return {signatures.Count(), 0};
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

PKCS7SignatureSet::PKCS7SignatureSet(const PKCS7SignatureSet& other) {
    CopyFrom(other);
}

PKCS7SignatureSet& PKCS7SignatureSet::operator=(const PKCS7SignatureSet& other) {
    // Without this test a self-assignment would clear the source before copying from it.
    if (this == &other) return *this;
    Clear();
    CopyFrom(other);
    return *this;
}

// Appends to this set, whose arrays must be empty on entry: the code below relies on element i
// here being the duplicate of element i in `other`. Signatures and supporting lists go first
// because verified signers and authorised signatures are pointers into them and have to be
// redirected to the duplicates.
void PKCS7SignatureSet::CopyFrom(const PKCS7SignatureSet& other) {
    for (std::size_t i = 0; i < other.signatures_.Count(); ++i)
        signatures_.Emplace(DuplicatePKCS7(other.signatures_[i].Get()));
    contextual_ =
        other.contextual_.Get() ? DuplicateX509Stack(other.contextual_.Get()) : AutoX509Stack();
    for (std::size_t i = 0; i < other.supporting_.Count(); ++i)
        supporting_.Emplace(DuplicateX509Stack(other.supporting_[i].Get()));
    for (std::size_t i = 0; i < other.verified_.Count(); ++i) {
        const X509Signer& signer = other.verified_[i];
        stack_st_X509* certificates = nullptr;
        // Translates the borrowed list by position: a signer that points at the other set's
        // supporting_[1] gets this set's supporting_[1].
        for (std::size_t l = 0; l < other.supporting_.Count() && !certificates; ++l)
            if (other.supporting_[l].Get() == signer.certificates)
                certificates = supporting_[l].Get();
        PKCS7_SIGNER_INFO* signerInfo = CorrespondingSigner(other, signer.signerInfo);
        // The certificate pointer is taken over unchanged, since the copied stack refers to the
        // same certificates; only the list and the signer info have new addresses.
        if (certificates && signerInfo)
            verified_.Emplace(X509Signer{signer.certificate, certificates, signerInfo});
    }
    for (std::size_t i = 0; i < other.authorized_.Count(); ++i) {
        authorized_.Emplace(DuplicateX509Stack(other.authorized_[i].Get()));
        PKCS7* signature = nullptr;
        for (std::size_t s = 0; s < other.signatures_.Count() && !signature; ++s)
            if (other.signatures_[s].Get() == other.authorizedSignatures_[i])
                signature = signatures_[s].Get();
        // Added even when it is null, so that authorizedSignatures_ keeps the same length and
        // indexes as authorized_.
        authorizedSignatures_.Emplace(signature);
    }
}

// The signer info of this set at the place that `signer` has in `other`; null when `other` holds
// no such signer info.
PKCS7_SIGNER_INFO* PKCS7SignatureSet::CorrespondingSigner(const PKCS7SignatureSet& other,
                                                          PKCS7_SIGNER_INFO* signer) const {
    const auto [signature, index] = PlaceOf(other.signatures_, signer);
    // PlaceOf reports a missing signer with the other set's signature count. As both sets hold
    // equally many signatures during a copy, that index fails this test.
    if (signature >= signatures_.Count()) return nullptr;
    OPENSSL_STACK* mine = SignerInfos(signatures_[signature].Get());
    return mine && index < Crypto().sk_num(mine)
               ? static_cast<PKCS7_SIGNER_INFO*>(Crypto().sk_value(mine, index))
               : nullptr;
}

// Borrowers are released before what they point into: authorised signatures and verified signers
// hold raw pointers to the signatures, and verified signers may also point to the supporting
// lists.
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
    // Together with the test above this keeps an invariant: what Add puts into signatures_ is
    // signed data with a body, so later steps can read its signer infos and certificates directly.
    signatures_.Emplace(std::move(signature));
}

void PKCS7SignatureSet::AddContextualCertificates(stack_st_X509* certificates) {
    if (X509StackCount(certificates) == 0) return;
    if (!contextual_.Get()) {
        // The first call makes a stack that belongs to this set; later calls append to that one,
        // so the caller's stack is never modified.
        contextual_ = DuplicateX509Stack(certificates);
        return;
    }
    PushX509(contextual_, certificates);
}

void PKCS7SignatureSet::ClearContextualCertificates() {
    contextual_ = AutoX509Stack();
}

void PKCS7SignatureSet::VerifySigners(const HashSet& hashes) {
    // Emptied first, so that verifying again replaces the earlier result instead of listing
    // signers twice.
    ReleaseAll(verified_);
    for (std::size_t i = 0; i < signatures_.Count(); ++i)
        VerifySignersFromSignature(signatures_[i].Get(), hashes);
}

// The result is borrowed in each case: the signature's own stack, the contextual stack, or a
// merged one that supporting_ owns. A verified signer keeps this pointer, so the stack has to
// outlive it. Merging into a new stack leaves both sources unchanged.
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
        // The search does not stop at the first match. If two certificates in the list match the
        // signer info, each is checked and may give its own verified entry.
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
    // This lookup precedes the check of the allowed algorithms, and its outcome is silent. If the
    // hashes were configured with SHA-256 only, a SHA-1 signer leaves here and no failure is
    // recorded, whether or not SHA-1 is allowed.
    const OpenSSLHashReceiver* hasher = GetHasher(hashes, signer);
    if (!hasher || !hasher->Bio()) return;
    const UStringRef<UTF8> name = LookupHashAlgorithmName(DigestNID(signer));
    if (!AllowableHashAlgorithms::The().IsSignatureAlgorithm(name)) {
        // The exception is built and stored but not thrown, so the loop goes on to the remaining
        // signers.
        RecordFailure(
            AutoPtr<CaughtException>(new CaughtExceptionOfType<NoAuthorizedDigestAlgorithm>(
                NoAuthorizedDigestAlgorithm(name))));
        return;
    }
    // Both checks report failure by throwing, so the signer is added only after passing both. The
    // hasher must already have received the whole content.
    SignatureVerify(hasher->Bio(), signature, signer, certificate);
    VerifyMultiSignatures(SignerInfos(signature), signer, LinkedDigests(), certificates);
    verified_.Emplace(X509Signer{certificate, certificates, signer});
}

void PKCS7SignatureSet::RecordFailure(AutoPtr<CaughtException> failure) {
    // Only the latest failure is held; an earlier one is replaced.
    lastError_ = std::move(failure);
}

void PKCS7SignatureSet::AuthorizeSigners(const PKCS7SignaturePolicy& policy) {
    ReleaseAll(authorizedSignatures_);
    ReleaseAll(authorized_);
    for (std::size_t i = 0; i < verified_.Count(); ++i) {
        // The try block encloses a single signer, so one refusal does not keep the others from
        // being tried.
        try {
            AutoX509Stack chain = policy.AuthorizeSigner(VerifiedSigner(i));
            // A null chain is a refusal without a reason: the signer is skipped and lastError_
            // stays as it was.
            if (!chain.Get()) continue;
            authorized_.Emplace(std::move(chain));
            // Added right after its chain, because the two arrays are read in parallel by index.
            authorizedSignatures_.Emplace(SignatureOf(verified_[i].signerInfo));
        } catch (...) {
            RecordFailure(CopyCurrentException());
        }
    }
    // Storing must come before dropping, which checks against the store. As both follow the loop,
    // the outcome does not depend on signer order: a list from the second signature can still
    // revoke the signer of the first.
    StoreAuthorizedRevocations();
    DropRevokedChains();
}

void PKCS7SignatureSet::StoreAuthorizedRevocations() {
    // Looping over the signatures rather than the authorised chains offers the lists of a
    // signature with two authorised signers only once.
    for (std::size_t i = 0; i < signatures_.Count(); ++i) {
        PKCS7* signature = signatures_[i].Get();
        bool authorised = false;
        for (std::size_t a = 0; a < authorizedSignatures_.Count() && !authorised; ++a)
            authorised = authorizedSignatures_[a] == signature;
        if (authorised) StoreRevocationsOf(signature);
    }
}

void PKCS7SignatureSet::StoreCarriedRevocations() {
    for (std::size_t i = 0; i < signatures_.Count(); ++i)
        StoreRevocationsOf(signatures_[i].Get());
}

void PKCS7SignatureSet::StoreRevocationsOf(PKCS7* signature) {
    try {
        // Works on a duplicate, so that adding the contextual certificates does not change the
        // signature's own stack.
        AutoX509Stack certificates = DuplicateX509Stack(GetSigned(signature)->cert);
        PushX509(certificates, contextual_.Get());
        StoreRevocations(signature, certificates.Get(), X509RevocationStore::The());
    } catch (...) {
        RecordFailure(CopyCurrentException());
    }
}

void PKCS7SignatureSet::DropRevokedChains() {
    // Survivors are collected here and both arrays rebuilt from them, which keeps them aligned and
    // in order. If the second of three chains is revoked, the third moves from index 2 to index 1.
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
    const std::size_t signature = PlaceOf(signatures_, signer).first;
    return signature < signatures_.Count() ? signatures_[signature].Get() : nullptr;
}

void PKCS7SignatureSet::ThrowAuthorizationError() {
    // Success is tested before lastError_: with one signer refused and another authorised, the
    // document is accepted despite the recorded failure.
    if (verified_.Count() > 0 && authorized_.Count() > 0) return;
    // The failure moves into the exception, so a second call without a new failure reaches one of
    // the throws below.
    if (lastError_) throw NoAuthorizedSignature(std::move(lastError_));
    if (verified_.Count() == 0) throw NoVerifiedSignature();
    throw NoAuthorizedSignature();
}

X509Signer PKCS7SignatureSet::VerifiedSigner(unsigned long index) const {
    if (index >= verified_.Count()) throw BadSignerIndex();
    // The struct is returned by value, but its pointers still refer to objects held by this set or
    // its signatures.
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
    // The pointer form of dynamic_cast yields null for another kind of policy, so such a call
    // authorises nothing and records no failure.
    if (const auto* pkcs7 = dynamic_cast<const PKCS7SignaturePolicy*>(&policy))
        PKCS7SignatureSet::AuthorizeSigners(*pkcs7);
}
