// Trust stores (the crypto library's X509_STORE) and certificate-chain verification: the
// verification context, the verify callback that tolerates time errors, the verified chain built
// with the system's name comparison and issuer check, and one exception class per verification
// error code.
#pragma once

#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"

#include <cstdint>

void DisposeX509Store(X509_STORE* store) noexcept;

class AutoX509_STORE : public CryptoOwner<X509_STORE, DisposeX509Store> {
public:
    using CryptoOwner::CryptoOwner;
};

AutoX509_STORE NewX509_STORE();
// The store takes its own reference. A certificate the store already holds is refused.
void AddToX509_STORE(X509_STORE* store, X509* certificate);
void AddToX509_STORE(X509_STORE* store, X509_CRL* crl);
// A certificate object (type 1) or a CRL object (type 2); any other throws
// AddToX509_STORE_Failed.
void AddToX509_STORE(X509_STORE* store, X509_OBJECT* object);
// True when an equal certificate is held.
bool X509_STOREContains(X509_STORE* store, X509* certificate);
// Adds the certificate only when the store does not hold it yet.
void AddToX509_STOREIfNecessary(X509_STORE* store, X509* certificate);
// A look-up of that method (the store keeps one per method). Throws AddLookupToX509StoreFailed.
void AddLookupToX509Store(X509_STORE* store, X509_LOOKUP_METHOD* method);
// The store takes a copy of the parameters. Throws SetVerifyParamFailed.
void SetVerifyParam(X509_STORE* store, X509_VERIFY_PARAM* parameters);
// A new store with the same certificates and CRLs (its own references), verification parameters
// and callbacks (verify, verify callback, issuer look-up and check, revocation check, CRL look-up,
// check and use, clean-up). The library gives no access to a store's look-ups, cache flag or
// application data, so those are not copied; no store of the system has any of its own.
AutoX509_STORE DuplicateX509_STORE(X509_STORE* source);
// Installs `callback` as the store's verify callback (IgnoreTimeErrorsWhenVerifying, say).
void SetVerifyCallback(X509_STORE* store, X509VerifyCallback* callback);

// One verification over a store, a target and its untrusted certificates; the context is
// released on destruction.
class AutoX509_STORE_CTX {
public:
    AutoX509_STORE_CTX(X509_STORE* store, X509* target, stack_st_X509* untrusted);
    ~AutoX509_STORE_CTX();
    AutoX509_STORE_CTX(const AutoX509_STORE_CTX&) = delete;
    AutoX509_STORE_CTX& operator=(const AutoX509_STORE_CTX&) = delete;

    X509_STORE_CTX* Get() const noexcept { return context_; }

private:
    X509_STORE_CTX* context_ = nullptr;
};

// Every verification error: the library's code is in `code`; the text is the class name.
class X509VerifyGenericError : public DebuggableException {
public:
    explicit X509VerifyGenericError(std::int32_t errorCode) : code(errorCode) {}
    std::int32_t code;
};

template <int N>
class X509VerifyError : public X509VerifyGenericError {
public:
    X509VerifyError() : X509VerifyGenericError(N) {}
};

// The class of the code: X509VerifyError<N> for 2 to 32 and 50, else X509VerifyGenericError.
[[noreturn]] void ThrowX509VerifyError(int code);
// X509_verify_cert; a failure throws the class of the context's error.
void VerifyCertificates(AutoX509_STORE_CTX& context);
// The verified chain, target first up to the trusted certificate. The store's object list keeps
// the equivalent-subject comparison afterwards, and the store the system's issuer check.
AutoX509Stack BuildVerifiedChain(X509_STORE* trusted, X509* target, stack_st_X509* untrusted,
                                 int purpose);

// The verify callback that tolerates a certificate not yet valid, and an expired one unless it is
// a versioned client certificate.
int IgnoreTimeErrorsWhenVerifying(int ok, X509_STORE_CTX* context);
// The certificate's client-certificate version is above 0.
bool ExpirationErrorAreValidFor(X509* certificate);
// The INTEGER of the client-certificate-version extension; 0 for a null certificate, none, one
// that does not decode, or a negative value.
unsigned long GetZELClientCertificateVersion(X509* certificate);
