// Trust stores and chain verification through the crypto library.
#include "agent/crypto/stores/CertificateStores.h"

#include "agent/crypto/identifiers/ObjectIdentifiers.h"
#include "agent/crypto/names/NameComparison.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

#include <utility>

namespace {

// The library's verification errors.
constexpr int verifyErrorNotYetValid = 9;
// IgnoreTimeErrorsWhenVerifying treats this error differently from the one above: an expired
// certificate is let through depending on its client certificate version.
constexpr int verifyErrorExpired = 10;
// Lies outside the range 2 to 32, so ThrowVerifyErrorOf tests for it separately.
constexpr int verifyErrorApplication = 50;
// The kinds of a store's objects.
constexpr int storeObjectCertificate = 1;
constexpr int storeObjectCRL = 2;

// Turns a run-time code into an exception class chosen at compile time. For code 10 the element N
// = 8 matches and X509VerifyError<10> is thrown, which leaves the fold. Codes outside 2 to 32,
// other than 50, end in X509VerifyGenericError, so the function does not return.
template <int... N>
[[noreturn]] void ThrowVerifyErrorOf(int code, std::integer_sequence<int, N...>) {
    // The codes 2 to 32 have their classes; the fold throws the one that matches.
    ((code == N + 2 ? throw X509VerifyError<N + 2>() : void()), ...);
    if (code == verifyErrorApplication) throw X509VerifyError<verifyErrorApplication>();
    throw X509VerifyGenericError(code);
}

void ReleaseStoreObject(X509_OBJECT* object) {
    Crypto().X509_OBJECT_free(object);
}

} // namespace

void DisposeX509Store(X509_STORE* store) noexcept {
    if (store) Crypto().X509_STORE_free(store);
}

AutoX509_STORE NewX509_STORE() {
    AutoX509_STORE store(Crypto().X509_STORE_new());
    if (!store.Get()) throw NewX509_STORE_Failed();
    return store;
}

void AddToX509_STORE(X509_STORE* store, X509* certificate) {
    // Newer libraries accept a held certificate again; the store refuses it as it always has.
    if (X509_STOREContains(store, certificate) || !Crypto().X509_STORE_add_cert(store, certificate))
        throw AddToX509_STORE_Failed();
}

// Unlike the certificate overload, this one does not look for a held copy first; the library's
// answer decides.
void AddToX509_STORE(X509_STORE* store, X509_CRL* crl) {
    if (!Crypto().X509_STORE_add_crl(store, crl)) throw AddToX509_STORE_Failed();
}

// A null object gets type 0 and so falls to the default, which throws. The get0 calls lend the
// certificate or list, and the store takes its own reference when it adds it.
void AddToX509_STORE(X509_STORE* store, X509_OBJECT* object) {
    switch (object ? Crypto().X509_OBJECT_get_type(object) : 0) {
    case storeObjectCertificate:
        return AddToX509_STORE(store, Crypto().X509_OBJECT_get0_X509(object));
    case storeObjectCRL:
        return AddToX509_STORE(store, Crypto().X509_OBJECT_get0_X509_CRL(object));
    default:
        throw AddToX509_STORE_Failed();
    }
}

void AddLookupToX509Store(X509_STORE* store, X509_LOOKUP_METHOD* method) {
    if (!store || !method || !Crypto().X509_STORE_add_lookup(store, method))
        throw AddLookupToX509StoreFailed();
}

// The library copies the parameters into the store, so the caller keeps ownership of its own.
void SetVerifyParam(X509_STORE* store, X509_VERIFY_PARAM* parameters) {
    if (!store || !parameters || !Crypto().X509_STORE_set1_param(store, parameters))
        throw SetVerifyParamFailed();
}

// Copies the objects, then the parameters, then the callbacks one by one. Lookup methods are not
// carried over, nor is the comparison function that BuildVerifiedChain puts on the object stack;
// that function sets it again on each call. If a step throws, the unfinished copy is released.
AutoX509_STORE DuplicateX509_STORE(X509_STORE* source) {
    if (!source) throw DuplicateX509_STORE_Failed();
    AutoX509_STORE copy = NewX509_STORE();
    OPENSSL_STACK* objects = Crypto().X509_STORE_get0_objects(source);
    for (int i = 0; objects && i < Crypto().sk_num(objects); ++i)
        AddToX509_STORE(copy.Get(), static_cast<X509_OBJECT*>(Crypto().sk_value(objects, i)));
    SetVerifyParam(copy.Get(), Crypto().X509_STORE_get0_param(source));
    const CryptoFunctions& crypto = Crypto();
    X509_STORE* to = copy.Get();
    crypto.X509_STORE_set_verify(to, crypto.X509_STORE_get_verify(source));
    crypto.X509_STORE_set_verify_cb(to, crypto.X509_STORE_get_verify_cb(source));
    crypto.X509_STORE_set_get_issuer(to, crypto.X509_STORE_get_get_issuer(source));
    crypto.X509_STORE_set_check_issued(to, crypto.X509_STORE_get_check_issued(source));
    crypto.X509_STORE_set_check_revocation(to, crypto.X509_STORE_get_check_revocation(source));
    crypto.X509_STORE_set_get_crl(to, crypto.X509_STORE_get_get_crl(source));
    crypto.X509_STORE_set_check_crl(to, crypto.X509_STORE_get_check_crl(source));
    crypto.X509_STORE_set_cert_crl(to, crypto.X509_STORE_get_cert_crl(source));
    crypto.X509_STORE_set_cleanup(to, crypto.X509_STORE_get_cleanup(source));
    return copy;
}

// Wraps the certificate in a temporary object, since the library searches a store by object. The
// match compares whole certificates, so another certificate with the same subject does not count.
// False also covers null arguments and a failed allocation.
bool X509_STOREContains(X509_STORE* store, X509* certificate) {
    if (!store || !certificate) return false;
    X509_OBJECT* object = Crypto().X509_OBJECT_new();
    if (!object) return false;
    bool held = false;
    if (Crypto().X509_OBJECT_set1_X509(object, certificate))
        held = Crypto().X509_OBJECT_retrieve_match(Crypto().X509_STORE_get0_objects(store),
                                                   object) != nullptr;
    ReleaseStoreObject(object);
    return held;
}

// Lets a caller add the same certificate repeatedly, where AddToX509_STORE would throw the second
// time.
void AddToX509_STOREIfNecessary(X509_STORE* store, X509* certificate) {
    if (!X509_STOREContains(store, certificate)) AddToX509_STORE(store, certificate);
}

// The callback is asked during verification and can turn an error into success by returning 1, as
// IgnoreTimeErrorsWhenVerifying does.
void SetVerifyCallback(X509_STORE* store, X509VerifyCallback* callback) {
    Crypto().X509_STORE_set_verify_cb(store, callback);
}

AutoX509_STORE_CTX::AutoX509_STORE_CTX(X509_STORE* store, X509* target, stack_st_X509* untrusted)
    : context_(Crypto().X509_STORE_CTX_new()) {
    // A destructor does not run for an object whose constructor throws, so a context that was
    // created but not initialised is freed here. The context refers to the store, target and
    // untrusted certificates, which must outlive it.
    if (!context_ || !Crypto().X509_STORE_CTX_init(context_, store, target, untrusted)) {
        if (context_) Crypto().X509_STORE_CTX_free(context_);
        throw X509_STORE_CTX_init_Failed();
    }
}

AutoX509_STORE_CTX::~AutoX509_STORE_CTX() {
    Crypto().X509_STORE_CTX_free(context_);
}

// Thirty-one elements, 0 to 30, give the codes 2 to 32.
void ThrowX509VerifyError(int code) {
    ThrowVerifyErrorOf(code, std::make_integer_sequence<int, 31>());
}

// X509_verify_cert gives 1 for success, 0 for a failed check and a negative number for an error of
// its own; the comparison with 1 catches both failures.
void VerifyCertificates(AutoX509_STORE_CTX& context) {
    if (Crypto().X509_verify_cert(context.Get()) < 1)
        ThrowX509VerifyError(Crypto().X509_STORE_CTX_get_error(context.Get()));
}

// Returns the chain from the target up to a trusted certificate, or throws the verification error.
// Untrusted certificates can fill in the middle of the chain but do not end it. The trusted store
// is changed on the way: its comparison function and issuer check stay set afterwards.
AutoX509Stack BuildVerifiedChain(X509_STORE* trusted, X509* target, stack_st_X509* untrusted,
                                 int purpose) {
    if (!trusted) throw NoTrustedCertificates();
    // Look-ups find issuers by equivalent subjects, and issuers pass the system's own check; the
    // context takes the issuer check from the store when it is initialised.
    Crypto().sk_set_cmp_func(
        Crypto().X509_STORE_get0_objects(trusted),
        reinterpret_cast<int (*)(const void*, const void*)>(&ZEL_x509_object_cmp));
    Crypto().X509_STORE_set_check_issued(trusted, &ZEL_check_issued);
    AutoX509_STORE_CTX context(trusted, target, untrusted);
    // Set on the context and not on the store, so the purpose holds for this verification alone.
    Crypto().X509_STORE_CTX_set_purpose(context.Get(), purpose);
    VerifyCertificates(context);
    // The get1 call returns a stack with its own references, so the chain outlives the context
    // that is freed on return.
    AutoX509Stack chain(Crypto().X509_STORE_CTX_get1_chain(context.Get()));
    if (!chain.Get()) throw CreateX509StackFailed();
    return chain;
}

// A verification callback: 1 continues and 0 stops with the error. A certificate that is not yet
// valid passes. An expired one passes if it has no positive client certificate version; with
// version 3, for example, the expiry stands. Other errors stay errors.
int IgnoreTimeErrorsWhenVerifying(int ok, X509_STORE_CTX* context) {
    if (ok) return 1;
    const int error = Crypto().X509_STORE_CTX_get_error(context);
    if (error == verifyErrorNotYetValid) return 1;
    if (error == verifyErrorExpired &&
        !ExpirationErrorAreValidFor(Crypto().X509_STORE_CTX_get_current_cert(context)))
        return 1;
    return 0;
}

// Expiry counts for versions from 1 to 0x7FFFFFFF. A larger one, such as 0x80000000, turns
// negative in the 32-bit cast and gives false, as does 0 for a certificate without the extension.
bool ExpirationErrorAreValidFor(X509* certificate) {
    return static_cast<std::int32_t>(GetZELClientCertificateVersion(certificate)) > 0;
}

// Reads the version from an extension that holds a DER integer. A null certificate, an absent
// extension, data that does not parse and a number below 1 all give 0, so callers cannot tell
// these cases apart.
unsigned long GetZELClientCertificateVersion(X509* certificate) {
    if (!certificate) return 0;
    const ASN1_OBJECT* identifier = Crypto().OBJ_nid2obj(ZELClientCertificateVersionNID());
    // Starting at -1 makes the search begin with the first extension; a negative result means none
    // was found.
    const int position =
        identifier ? Crypto().X509_get_ext_by_OBJ(certificate, identifier, -1) : -1;
    if (position < 0) return 0;
    ASN1_OCTET_STRING* data =
        Crypto().X509_EXTENSION_get_data(Crypto().X509_get_ext(certificate, position));
    if (!data) return 0;
    // The decoder moves the pointer it is given, so it works on this local one and the extension's
    // data stays as it is.
    const unsigned char* at = Crypto().ASN1_STRING_data(data);
    ASN1_INTEGER* value =
        Crypto().d2i_ASN1_INTEGER(nullptr, &at, Crypto().ASN1_STRING_length(data));
    if (!value) return 0;
    // The number is read out before the integer is freed. One too large for a long comes back as
    // -1 and so ends as 0.
    const long version = Crypto().ASN1_INTEGER_get(value);
    Crypto().ASN1_INTEGER_free(value);
    return version > 0 ? static_cast<unsigned long>(version) : 0;
}
