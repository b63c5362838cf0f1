// MastheadSignaturePolicy: the signature acceptance policy of every masthead reader. A signer is
// accepted when its chain, built from the trusted roots, is a site-owner chain of one of the
// accepted masthead kinds for the masthead being read (MastheadChainPolicies.h).
// GetMastheadType tells the kind of a masthead from its accepted signers.
#pragma once

#include "agent/crypto/envelopes/policies/SignaturePolicies.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/sites/masthead/MastheadTypes.h"
#include "foundation/core/exceptions/DebuggableException.h"

// No accepted kind's chain policy approves the signer's chain.
class UnacceptableMastheadType : public DebuggableException {};

// The kind of the first accepted signer whose registrar names a kind; None when none does.
MastheadType GetMastheadType(const PKCS7SignatureSet& signatures);

class MastheadSignaturePolicy : public PKCS7SignaturePolicy {
public:
    // No trusted roots, no header set, no accepted kind.
    MastheadSignaturePolicy() = default;

    // Configures the policy for one masthead: trusts the built-in roots (the older 1024-bit root
    // only while the masthead allows "sha1" signatures), ignores certificate time errors, and
    // remembers the header set (borrowed: it must outlive the policy's use) and the kinds.
    SignatureAcceptancePolicy& operator()(const MastheadHeaderSet& headers, MastheadTypeSet types);

    // Returns when the consumer, enterprise or action chain policy (in this order, each only when
    // its kind is accepted) approves the chain; throws UnacceptableMastheadType otherwise.
    void CheckAuthorization(const PKCS7SignaturePolicyParameter& parameter) const override;

private:
    void TrustBuiltIn(const AutoX509& certificate);

    const MastheadHeaderSet* headers_ = nullptr;
    MastheadTypeSet types_;
};
