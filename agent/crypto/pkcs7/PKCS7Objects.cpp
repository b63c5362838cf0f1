// PKCS#7 objects through the crypto library.
#include "agent/crypto/pkcs7/PKCS7Objects.h"

#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"
#include "foundation/text/errors/ExceptionCopier.h"

namespace {

// PKCS7_ctrl's command that sets a signed object detached.
constexpr int pkcs7ControlSetDetached = 1;

// A verification failure raised on a worker thread is rethrown on the thread that waits for it.
const ExceptionCopierRegistration<PKCS7SignatureVerifyFailed> signatureVerifyFailedCopier;

// A null object or one without a type gives 0, which matches neither type compared below, so
// GetSigned and GetEnveloped throw WrongPKCS7Type for a null object instead of reading through it.
int TypeOf(PKCS7* object) {
    return object && object->type ? Crypto().OBJ_obj2nid(object->type) : 0;
}

} // namespace

void DisposePKCS7(PKCS7* object) noexcept {
    if (object) Crypto().PKCS7_free(object);
}

AutoPKCS7 CreatePKCS7() {
    AutoPKCS7 object(Crypto().PKCS7_new());
    if (!object.Get()) throw CreatePKCS7Failed();
    return object;
}

void ContentNew(PKCS7* object, int contentType) {
    if (!Crypto().PKCS7_content_new(object, contentType)) throw PKCS7ContentNewFailed();
}

AutoPKCS7 DuplicatePKCS7(PKCS7* object) {
    AutoPKCS7 copy(Crypto().PKCS7_dup(object));
    if (!copy.Get()) throw DuplicatePKCS7Failed();
    return copy;
}

AutoX509ReferenceStack GetSigners(PKCS7* object, stack_st_X509* certificates) {
    // Nothing is thrown here: a null result is passed on inside the owner, so the caller has to
    // test for it.
    return AutoX509ReferenceStack(Crypto().PKCS7_get0_signers(object, certificates, 0));
}

// Issuers number their certificates independently, so a serial number identifies one only together
// with its issuer, and both must agree. A missing part on either side gives false, not an
// exception.
bool Matches(PKCS7_SIGNER_INFO* signer, X509* certificate) {
    if (!signer || !signer->issuer_and_serial || !signer->issuer_and_serial->issuer ||
        !signer->issuer_and_serial->serial || !certificate)
        return false;
    // Both pointers belong to the certificate and are not freed here.
    X509_NAME* issuer = Crypto().X509_get_issuer_name(certificate);
    ASN1_INTEGER* serial = Crypto().X509_get_serialNumber(certificate);
    if (!issuer || !serial) return false;
    return Crypto().ASN1_INTEGER_cmp(signer->issuer_and_serial->serial, serial) == 0 &&
           Crypto().X509_NAME_cmp(signer->issuer_and_serial->issuer, issuer) == 0;
}

void SetType(PKCS7* object, int type) {
    if (!Crypto().PKCS7_set_type(object, type)) throw PKCS7SetTypeFailed();
}

// Call this after SetType and ContentNew: when the flag is set on a signed object, the library
// drops the data content it holds, and the written object then carries no content.
void SetDetached(PKCS7* object, bool detached) {
    Crypto().PKCS7_ctrl(object, pkcs7ControlSetDetached, detached ? 1 : 0, nullptr);
}

void SetCipher(PKCS7* object, const EVP_CIPHER* cipher) {
    if (!Crypto().PKCS7_set_cipher(object, cipher)) throw PKCS7SetCipherFailed();
}

void AddRecipient(PKCS7* object, X509* certificate) {
    if (!Crypto().PKCS7_add_recipient(object, certificate)) throw PKCS7AddRecipientFailed();
}

void AddRecipients(PKCS7* object, stack_st_X509* certificates) {
    // Nothing is undone on failure: if the second of three certificates is refused, the first
    // stays in the object and the third is not tried.
    for (int i = 0; i < X509StackCount(certificates); ++i)
        AddRecipient(object, X509StackAt(certificates, i));
}

void AddCertificate(PKCS7* object, X509* certificate) {
    if (!Crypto().PKCS7_add_certificate(object, certificate)) throw PKCS7AddCertificateFailed();
}

void AddCertificates(PKCS7* object, stack_st_X509* certificates) {
    for (int i = 0; i < X509StackCount(certificates); ++i)
        AddCertificate(object, X509StackAt(certificates, i));
}

void AddRevocationList(PKCS7* object, X509_CRL* crl) {
    if (!Crypto().PKCS7_add_crl(object, crl)) throw PKCS7AddRevocationListFailed();
}

void AddRevocationLists(PKCS7* object, stack_st_X509_CRL* crls) {
    // A null stack counts as empty.
    const int count = crls ? Crypto().sk_num(crls) : 0;
    for (int i = 0; i < count; ++i)
        AddRevocationList(object, static_cast<X509_CRL*>(Crypto().sk_value(crls, i)));
}

void AddSigner(PKCS7* object, AutoPKCS7SignerInfo signer) {
    if (!Crypto().PKCS7_add_signer(object, signer.Get())) throw PKCS7AddSignerFailed();
    // The owner lets go only after the library has accepted the signer info. Released before the
    // check, it would leak on failure; never released, it would be freed twice, here and with the
    // object.
    signer.Release();
}

PKCS7_SIGNED* GetSigned(PKCS7* object) {
    // The type is checked before the cast because what `d` points to depends on it. Checking it
    // first also keeps a null object from reaching `object->d`.
    if (TypeOf(object) != pkcs7SignedNID || !object->d) throw WrongPKCS7Type();
    return static_cast<PKCS7_SIGNED*>(object->d);
}

void* GetEnveloped(PKCS7* object) {
    if (TypeOf(object) != pkcs7EnvelopedNID || !object->d) throw WrongPKCS7Type();
    return object->d;
}

AutoPKCS7 ReadPKCS7(BIO* bio) {
    AutoPKCS7 object(Crypto().d2i_PKCS7_bio(bio, nullptr));
    if (!object.Get()) throw ReadPKCS7Failed();
    return object;
}

void WritePKCS7(BIO* bio, PKCS7* object) {
    if (Crypto().i2d_PKCS7_bio(bio, object) <= 0) throw WritePKCS7Failed();
}

std::string WritePKCS7(PKCS7* object) {
    AutoBIO memory = NewBIO(Crypto().BIO_s_mem());
    WritePKCS7(memory.Get(), object);
    std::string bytes;
    char chunk[4096];
    // Reading the emptied memory BIO gives no positive count, which ends the loop: 5000 bytes
    // arrive as 4096, then 904.
    for (int n; (n = Crypto().BIO_read(memory.Get(), chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    return bytes;
}

AutoBIODeque PKCS7DataInit(PKCS7* object, DataWriter& writer) {
    AutoBIO sink = NewWritingBIO(writer);
    BIO* front = Crypto().PKCS7_dataInit(object, sink.Get());
    if (!front) throw PKCS7DataInitFailed();
    // The chain ends in the sink and frees it with the rest.
    sink.Release();
    return AutoBIODeque(AutoBIO(front));
}

AutoBIODeque PKCS7DataDecode(PKCS7* object, EVP_PKEY* key, DataReader& reader, X509* certificate) {
    AutoBIO source = NewReadingBIO(reader);
    BIO* front = Crypto().PKCS7_dataDecode(object, key, source.Get(), certificate);
    if (!front) throw PKCS7DataDecodeFailed();
    // From here the chain frees the source. Until the check above has passed, the source stays
    // with its owner, so a failure frees it too.
    source.Release();
    return AutoBIODeque(AutoBIO(front));
}

void SignatureVerify(BIO* digest, PKCS7* object, PKCS7_SIGNER_INFO* signer, X509* certificate) {
    // Failure can be 0 or negative, so a plain truth test would take -1 for success.
    if (Crypto().PKCS7_signatureVerify(digest, object, signer, certificate) <= 0)
        throw PKCS7SignatureVerifyFailed();
}
