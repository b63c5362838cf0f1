// The deployment's encryption certificate: the PEM certificate in the masthead part whose
// Content-ID is "Encryption-Certificate" (any letter case). It is trusted because it is part of
// the signed masthead, whose signatures are checked first; its own chain and validity are not
// checked. One more check applies: an indirect revocation list that the masthead's own owner
// issued withdraws it.
//
// The reports and archives encrypt for it; the fast-query worker takes it with the masthead's
// signatures.
#pragma once

#include "agent/crypto/revocations/IndirectRevocationPolicy.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/crypto/signatures/SignatureSets.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/cryptoseam/AutoX509.h"
#include "foundation/io/filelocation/FileLocation.h"

// The masthead has no encryption-certificate part, or an empty one.
class NoEncryptionCertificateFound : public DebuggableException {};

// Believes an indirect revocation of the encryption certificate only from a list whose issuer
// verifies, with the list's supporting certificates, to a chain of exactly three certificates
// (owner, registrar, root) whose owner has the subject of one of the masthead's owners.
class EncryptionCertificateRevocationPolicy : public IndirectRevocationPolicy {
public:
    // The root, registrar and owner of every authorised signer of the masthead, each once, in a
    // store that ignores time errors; the owners in signer order, duplicates kept.
    explicit EncryptionCertificateRevocationPolicy(const SignatureSet& mastheadSignatures);

    // Throws the chain building's and the revocation check's failures (which the revocation
    // store takes as "not believed").
    bool IndirectRevocationIsAuthorized(X509* certificate, X509_CRL* list) const override;

    X509_STORE* TrustedStore() const { return store_.Get(); }
    stack_st_X509* Owners() const { return owners_.Get(); }

private:
    AutoX509_STORE store_;
    AutoX509Stack owners_;
};

// The masthead's certificate after its signatures verified; the signature set is the caller's
// and stays filled whatever happens after the masthead was read. Throws the masthead reader's
// failures, NoEncryptionCertificateFound, PEMReadX509Failed for a part that holds no
// certificate, and CertificateIndirectlyRevoked. A file is read as its bytes: the signed text is
// never converted.
AutoX509 LoadEncryptionCertificateAndSignatures(const UStringRef<UTF8>& masthead,
                                                SignatureSet& signatures);
AutoX509 LoadEncryptionCertificateAndSignatures(const FileLocation& masthead,
                                                SignatureSet& signatures);
// The same with a signature set of its own.
AutoX509 LoadEncryptionCertificate(const UStringRef<UTF8>& masthead);
AutoX509 LoadEncryptionCertificate(const FileLocation& masthead);

// Throws CertificateIndirectlyRevoked when a list the masthead's owner issued withdraws the
// certificate. Direct revocation by the certificate's own issuer is not looked up.
void VerifyEncryptionCertificate(X509* certificate, const SignatureSet& mastheadSignatures,
                                 const X509RevocationStore& store = X509RevocationStore::The());
