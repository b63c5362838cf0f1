// Key operations over the crypto library, each failure its own class.
#include "agent/crypto/keys/Keys.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

#include <algorithm>
#include <cstddef>

namespace {

// The library's reason for an algorithm outside the active providers (ERR_R_UNSUPPORTED): what
// a key stored in a form that FIPS mode does not allow gives while FIPS mode is on. A system
// error (the top bit) carries an errno instead of a reason.
constexpr unsigned long reasonUnsupported = 0x80008;
constexpr unsigned long reasonMask = 0x7FFFFF;
constexpr unsigned long systemErrorFlag = 0x80000000UL;

bool RefusedByFIPSMode(const CryptoFunctions& crypto) {
    if (!crypto.FIPSMode()) return false;
    const unsigned long first = crypto.ERR_peek_error();
    return !(first & systemErrorFlag) && (first & reasonMask) == reasonUnsupported;
}

int I2DPrivateKey(const void* key, unsigned char** out) {
    return Crypto().i2d_PrivateKey(static_cast<const EVP_PKEY*>(key), out);
}

void* D2IPrivateKey(void** key, const unsigned char** in, long length) {
    return Crypto().d2i_AutoPrivateKey(reinterpret_cast<EVP_PKEY**>(key), in, length);
}

} // namespace

void DisposeEVP_PKEY(EVP_PKEY* key) noexcept {
    if (!key) return;
    try {
        Crypto().EVP_PKEY_free(key);
    } catch (...) {
    }
}

AutoEVP_PKEY CreateEmptyPublicKey() {
    AutoEVP_PKEY key(Crypto().EVP_PKEY_new());
    if (!key.Get()) throw CreateEmptyPublicKeyFailed();
    return key;
}

AutoEVP_PKEY CreatePrivateKey(unsigned long bits) {
    // EVP_RSA_gen: the library's quick generator, whose RSA keys have the exponent 65537.
    AutoEVP_PKEY key(
        Crypto().EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)));
    if (!key.Get()) throw CreatePrivateKeyFailed();
    return key;
}

AutoEVP_PKEY GetPublicKey(X509* certificate) {
    return AutoEVP_PKEY(Crypto().X509_get_pubkey(certificate));
}

AutoEVP_PKEY ReadPrivateKey(BIO* bio, ConstData passPhrase) {
    const CryptoFunctions& crypto = Crypto();
    AutoEVP_PKEY key(crypto.PEM_read_bio_PrivateKey(bio, nullptr, PasswordCallback, &passPhrase));
    if (key.Get()) return key;
    if (RefusedByFIPSMode(crypto)) throw DisabledForFIPSReadFailed();
    throw ReadPrivateKeyFailed();
}

AutoEVP_PKEY ReadPrivateKey(BIO* bio, const UStringRef<UTF8>& passPhrase) {
    return ReadPrivateKey(bio, ConstData(passPhrase.begin(), passPhrase.end()));
}

void WritePrivateKey(BIO* bio, EVP_PKEY* key, const EVP_CIPHER* cipher,
                     const UStringRef<UTF8>& passPhrase) {
    const char* phrase = cipher ? reinterpret_cast<const char*>(passPhrase.begin()) : nullptr;
    const int length = cipher ? static_cast<int>(passPhrase.SizeInUnits()) : 0;
    if (Crypto().PEM_write_bio_PKCS8PrivateKey(bio, key, cipher, phrase, length, nullptr,
                                               nullptr) != 1)
        throw WritePrivateKeyFailed();
}

AutoEVP_PKEY PEMReadPublicKey(BIO* bio) {
    AutoEVP_PKEY key(Crypto().PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr));
    if (!key.Get()) throw PEMReadPublicKeyFailed();
    return key;
}

void PEMWritePublicKey(BIO* bio, EVP_PKEY* key) {
    if (!Crypto().PEM_write_bio_PUBKEY(bio, key)) throw PEMWritePublicKeyFailed();
}

AutoEVP_PKEY DuplicatePrivateKey(EVP_PKEY* key) {
    if (!key) return AutoEVP_PKEY();
    AutoEVP_PKEY copy(static_cast<EVP_PKEY*>(Crypto().ASN1_dup(I2DPrivateKey, D2IPrivateKey, key)));
    if (!copy.Get()) throw DuplicatePrivateKey_Failed();
    return copy;
}

int PasswordCallback(char* buffer, int size, int, void* data) {
    const ConstData& phrase = *static_cast<const ConstData*>(data);
    const std::uint32_t length = phrase.Size();
    if (size < 0 || static_cast<std::uint32_t>(size) < length) return 0;
    std::copy(phrase.begin(), phrase.end(), buffer);
    return static_cast<int>(length);
}
