// SystemDerivedKeyEncryptor: encrypts the secrets the agent stores with AES-256-CBC under a key
// that no file holds. Key and IV are the first 32 and 16 bytes of SHA-512 digests of the key
// base followed by the salt, and of the IV base (the computer's name) followed by the salt
// (UnixSystemKeyMaterial.h). An encrypted text is the Base64 of the encryption of a check marker,
// twelve Base64 characters of random bytes, and the value's UTF-8 bytes.
//
// A value stored before the computer was renamed no longer decrypts with the present key, so
// decryption falls back to the names of the computer-name history.
#pragma once

#include "agent/secrets/UnixSystemKeyMaterial.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include <string>
#include <vector>

// The decrypted block is shorter than the check marker.
class NoPrefixInDecryptedString : public OpenSSLError {};
// The decrypted block holds the check marker but not the random part.
class DecryptedStringHasNoSaltAndPrefix : public OpenSSLError {};
// The decrypted block does not begin with the check marker: another key.
class PlainTextPrefixDoesNotMatch : public OpenSSLError {};

// A cipher with its key and IV; made from a cipher alone, both are random.
struct SymmetricKeyAndIV {
    explicit SymmetricKeyAndIV(const EVP_CIPHER* cipher);

    const EVP_CIPHER* cipher;
    std::vector<unsigned char> key;
    std::vector<unsigned char> iv;
};

// The whole encryption or decryption of `data`. Decryption checks the padding (FlushBIOFailed).
std::vector<unsigned char> Encrypt(ConstData data, const SymmetricKeyAndIV& keyAndIV);
std::vector<unsigned char> Decrypt(ConstData data, const SymmetricKeyAndIV& keyAndIV);
OpenSSLHashValue HashData(ConstData data, const EVP_MD* digest);
OpenSSLHashValue HashData(ConstData data, long nid);

class SystemDerivedKeyEncryptor {
public:
    // The process-wide instance of the agent's key material, made on the first call (safe
    // against two threads calling first).
    static SystemDerivedKeyEncryptor& The();

    // Inputs from `material`: its salt, key base and the present computer name (recorded in the
    // history). Errors of the inputs propagate.
    explicit SystemDerivedKeyEncryptor(
        const UnixPlatform::SystemKeyMaterial& material = UnixPlatform::TheSystemKeyMaterial());
    // The same with `ivBase` as IV base; the present name is still recorded.
    SystemDerivedKeyEncryptor(const UnixPlatform::SystemKeyMaterial& material,
                              const std::string& ivBase);
    // From the given inputs; no file is read.
    SystemDerivedKeyEncryptor(const std::string& salt, const std::string& keyBase,
                              const std::string& ivBase);
    virtual ~SystemDerivedKeyEncryptor() = default;

    virtual std::string EncryptUString(const std::string& text) const;
    // With the own key first, then with the key of each name of the history, oldest first; when
    // none decrypts the text, the failure of the own key.
    virtual std::string DecryptUString(const std::string& text) const;

    static std::string EncryptUString(const std::string& text, const SymmetricKeyAndIV& keyAndIV);
    // Throws the Base64 and cipher failures and the three failures above.
    static std::string DecryptUString(const std::string& text, const SymmetricKeyAndIV& keyAndIV);

    const SymmetricKeyAndIV& KeyAndIV() const { return keyAndIV_; }

protected:
    // For subclasses that take their inputs elsewhere: a random key until CreateSystemDerivedKey.
    struct Deferred {};
    explicit SystemDerivedKeyEncryptor(Deferred);

    void CreateSystemDerivedKey(const std::string& salt, const std::string& keyBase,
                                const std::string& ivBase);

    SymmetricKeyAndIV keyAndIV_;
    // Set by subclasses once their inputs are read.
    bool inputsRead_ = false;

private:
    const UnixPlatform::SystemKeyMaterial* material_ = nullptr;
    std::string ivBaseOverride_;
};
