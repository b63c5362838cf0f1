// Signature sets: the detached PKCS#7 signatures that one signed document carries over one
// content. The caller adds the signatures while digesting the content, then asks the set which
// signers really signed that content (VerifySigners), which of them a signature policy authorises
// (AuthorizeSigners), and for the decision (ThrowAuthorizationError, which returns only when the
// document is accepted); the authorised chains stay readable afterwards.
//
// The revocation lists a signature carries reach the process's revocation store only from
// signatures with an authorised signer, once every signer has been tried; the authorised chains
// are then checked again against the store, so that a list carried beside a signature still
// revokes its signer.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/core/containers/ExtensibleArray.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/hashing/HashSet.h"
#include "foundation/text/errors/AutoPtr.h"
#include "foundation/text/errors/CaughtException.h"
#include "foundation/text/strings/CopiedUString.h"

// A signer's digest algorithm is not an allowed signature algorithm. Recorded, never thrown by the
// set itself: uwhat reads "Digest Algorithm "<name>" not allowed or invalid", what the class name.
class NoAuthorizedDigestAlgorithm : public DebuggableException {
public:
    explicit NoAuthorizedDigestAlgorithm(const UStringRef<UTF8>& name);
    UStringRef<UTF8> uwhat() const noexcept override;

private:
    CopiedUString<UTF8> message_;
};

// An index beyond the verified signers or the authorised chains.
class BadSignerIndex : public DebuggableException {};

class PKCS7SignatureSet {
public:
    PKCS7SignatureSet() = default;
    // A copy holds duplicates of the signatures and new stacks of the same certificates; each
    // verified signer follows its supporting list and signer info into the copy (a signer whose
    // list is the contextual certificates or the signature's own is left behind). The last
    // failure is not copied: a copy has none, an assigned set keeps its own.
    PKCS7SignatureSet(const PKCS7SignatureSet& other);
    PKCS7SignatureSet& operator=(const PKCS7SignatureSet& other);
    ~PKCS7SignatureSet();

    // Drops the signatures, supporting lists, verified signers and authorised chains; the
    // contextual certificates and the last failure stay.
    void Clear();
    // Takes the signature when it is a detached signed-data object; anything else (null, another
    // type, a signature that carries its content) is released and ignored.
    void Add(AutoPKCS7 signature);
    // Certificates offered to every signature for finding its signer and building its chain.
    void AddContextualCertificates(stack_st_X509* certificates);
    void ClearContextualCertificates();

    // Finds the signers whose signatures match the content's digests, in signature order. A
    // signer whose digest algorithm the hashes were not configured with is passed over; one whose
    // algorithm is not an allowed signature algorithm is passed over and recorded. Throws
    // PKCS7SignatureVerifyFailed for a signature that does not match the content, and
    // VerifyMultiSignaturesFailed; the signers found before stay.
    void VerifySigners(const HashSet& hashes);
    // Puts every verified signer before the policy; the chains of those it authorises are kept,
    // the failure of the last refused one is recorded. Then the revocation lists of the
    // signatures with an authorised signer go to the revocation store, and a kept chain that they
    // revoke is dropped (its failure recorded). Nothing escapes.
    void AuthorizeSigners(const PKCS7SignaturePolicy& policy);
    // Returns when a signer is verified and authorised. Otherwise throws NoAuthorizedSignature
    // with the recorded failure as cause (which is then no longer held), NoVerifiedSignature when
    // nothing was verified and nothing recorded, or NoAuthorizedSignature without cause.
    void ThrowAuthorizationError();
    // Offers the revocation lists of every signature, authorised or not, to the revocation store,
    // with the signature's own and the contextual certificates as candidate issuers. A list
    // counts only where its issuer's key signed it. Nothing escapes.
    void StoreCarriedRevocations();

    X509Signer VerifiedSigner(unsigned long index) const;
    unsigned long VerifiedSignerCount() const;
    // An authorised chain, leaf first; borrowed.
    stack_st_X509* AuthorizedSigner(unsigned long index) const;
    unsigned long AuthorizedSignerCount() const;

private:
    stack_st_X509* SupportingCertificates(PKCS7* signature);
    void VerifySignersFromSignature(PKCS7* signature, const HashSet& hashes);
    void VerifySigner(PKCS7* signature, PKCS7_SIGNER_INFO* signer, X509* certificate,
                      stack_st_X509* certificates, const HashSet& hashes);
    void RecordFailure(AutoPtr<CaughtException> failure);
    // The signature that holds the signer info.
    PKCS7* SignatureOf(PKCS7_SIGNER_INFO* signer) const;
    void StoreAuthorizedRevocations();
    void StoreRevocationsOf(PKCS7* signature);
    void CopyFrom(const PKCS7SignatureSet& other);
    PKCS7_SIGNER_INFO* CorrespondingSigner(const PKCS7SignatureSet& other,
                                           PKCS7_SIGNER_INFO* signer) const;
    void DropRevokedChains();

    ExtensibleArray<AutoPKCS7, 8> signatures_;
    AutoX509Stack contextual_;
    ExtensibleArray<AutoX509Stack, 8> supporting_;
    ExtensibleArray<X509Signer, 8> verified_;
    ExtensibleArray<AutoX509Stack, 8> authorized_;
    // For each authorised chain, the signature of its signer.
    ExtensibleArray<PKCS7*, 8> authorizedSignatures_;
    AutoPtr<CaughtException> lastError_;
};

// The signature set under a policy-neutral interface: every PKCS7SignatureSet operation, and
// authorisation by any acceptance policy (only a PKCS#7 policy authorises anything).
class SignatureSet : public PKCS7SignatureSet {
public:
    SignatureSet() = default;

    using PKCS7SignatureSet::AuthorizeSigners;
    void AuthorizeSigners(const SignatureAcceptancePolicy& policy);
};
