// The computer-bound key and its texts.
#include "agent/secrets/SystemDerivedKeyEncryptor.h"

#include "agent/crypto/envelopes/symmetric/SymmetricCipher.h"
#include "foundation/formats/base64/Base64.h"
#include "foundation/formats/base64/VectorAppender.h"
#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/streams/DataFilterer.h"

#include <exception>

namespace {

// The check marker at the start of every plain block.
constexpr char c_StringPrefix[] = "ZkE1";
constexpr std::size_t prefixSize = 4;
// The marker and the Base64 of nine random bytes.
constexpr std::size_t saltedPrefixSize = prefixSize + 12;

ConstData Bytes(const std::string& text) {
    return ConstData(text.data(), text.size());
}

std::vector<unsigned char> Transform(ConstData data, const SymmetricKeyAndIV& keyAndIV,
                                     SymmetricCipher::EncryptOrDecrypt direction) {
    std::vector<unsigned char> result;
    VectorAppender appender(result);
    SymmetricCipher cipher;
    DataReceiver& stage = cipher(appender, keyAndIV.cipher, keyAndIV.key, keyAndIV.iv, direction);
    stage.Start();
    stage.Receive(data);
    stage.ReceiveEnd();
    return result;
}

std::vector<unsigned char> Prefix(const OpenSSLHashValue& digest, std::size_t size) {
    const ConstData bytes = digest.Bytes();
    return std::vector<unsigned char>(bytes.begin(), bytes.begin() + size);
}

} // namespace

SymmetricKeyAndIV::SymmetricKeyAndIV(const EVP_CIPHER* cipher_) : cipher(cipher_) {
    const std::vector<std::uint8_t> randomKey =
        SecureRandomBytes(static_cast<std::size_t>(Crypto().EVP_CIPHER_key_length(cipher_)));
    const std::vector<std::uint8_t> randomIV =
        SecureRandomBytes(static_cast<std::size_t>(Crypto().EVP_CIPHER_iv_length(cipher_)));
    key.assign(randomKey.begin(), randomKey.end());
    iv.assign(randomIV.begin(), randomIV.end());
}

std::vector<unsigned char> Encrypt(ConstData data, const SymmetricKeyAndIV& keyAndIV) {
    return Transform(data, keyAndIV, SymmetricCipher::Encrypt);
}

std::vector<unsigned char> Decrypt(ConstData data, const SymmetricKeyAndIV& keyAndIV) {
    return Transform(data, keyAndIV, SymmetricCipher::Decrypt);
}

OpenSSLHashValue HashData(ConstData data, const EVP_MD* digest) {
    OpenSSLHashReceiver hash;
    DataReceiver& receiver = hash(digest);
    receiver.Start();
    receiver.Receive(data);
    receiver.ReceiveEnd();
    return hash.Value();
}

OpenSSLHashValue HashData(ConstData data, long nid) {
    return HashData(data, GetEVP_MD(static_cast<std::int32_t>(nid)));
}

SystemDerivedKeyEncryptor& SystemDerivedKeyEncryptor::The() {
    static SystemDerivedKeyEncryptor instance;
    return instance;
}

SystemDerivedKeyEncryptor::SystemDerivedKeyEncryptor(
    const UnixPlatform::SystemKeyMaterial& material)
    : SystemDerivedKeyEncryptor(material, std::string()) {}

SystemDerivedKeyEncryptor::SystemDerivedKeyEncryptor(
    const UnixPlatform::SystemKeyMaterial& material, const std::string& ivBase)
    : keyAndIV_(Crypto().EVP_aes_256_cbc()), material_(&material), ivBaseOverride_(ivBase) {
    const std::string salt = material.GetFileModTimeSalt();
    const std::string keyBase = material.GetCommonKeyBase();
    const std::string name = UnixPlatform::PresentComputerName();
    material.AddIVToFile(name, UnixPlatform::GetSystemDerivedComponentName());
    CreateSystemDerivedKey(salt, keyBase, name);
}

SystemDerivedKeyEncryptor::SystemDerivedKeyEncryptor(const std::string& salt,
                                                     const std::string& keyBase,
                                                     const std::string& ivBase)
    : keyAndIV_(Crypto().EVP_aes_256_cbc()) {
    CreateSystemDerivedKey(salt, keyBase, ivBase);
}

SystemDerivedKeyEncryptor::SystemDerivedKeyEncryptor(Deferred)
    : keyAndIV_(Crypto().EVP_aes_256_cbc()) {}

void SystemDerivedKeyEncryptor::CreateSystemDerivedKey(const std::string& salt,
                                                       const std::string& keyBase,
                                                       const std::string& ivBase) {
    if (ivBaseOverride_.empty()) ivBaseOverride_ = ivBase;
    const std::string keyMaterial = keyBase + salt;
    const std::string ivMaterial = ivBaseOverride_ + salt;
    keyAndIV_.key = Prefix(HashData(Bytes(keyMaterial), Crypto().EVP_sha512()), 32);
    keyAndIV_.iv = Prefix(HashData(Bytes(ivMaterial), Crypto().EVP_sha512()), 16);
}

std::string SystemDerivedKeyEncryptor::EncryptUString(const std::string& text,
                                                      const SymmetricKeyAndIV& keyAndIV) {
    const std::vector<std::uint8_t> random = SecureRandomBytes(9);
    const std::string plain =
        c_StringPrefix + Base64Encode(ConstData(random.data(), random.size())) + text;
    const std::vector<unsigned char> encrypted = Encrypt(Bytes(plain), keyAndIV);
    return Base64Encode(ConstData(encrypted.data(), encrypted.size()));
}

std::string SystemDerivedKeyEncryptor::DecryptUString(const std::string& text,
                                                      const SymmetricKeyAndIV& keyAndIV) {
    const std::vector<unsigned char> bytes = Base64Decode(Bytes(text));
    const std::vector<unsigned char> plain =
        Decrypt(ConstData(bytes.data(), bytes.size()), keyAndIV);
    if (plain.size() < prefixSize) throw NoPrefixInDecryptedString();
    if (plain.size() < saltedPrefixSize) throw DecryptedStringHasNoSaltAndPrefix();
    if (std::string(plain.begin(), plain.begin() + prefixSize) != c_StringPrefix)
        throw PlainTextPrefixDoesNotMatch();
    return std::string(plain.begin() + saltedPrefixSize, plain.end());
}

std::string SystemDerivedKeyEncryptor::EncryptUString(const std::string& text) const {
    return EncryptUString(text, keyAndIV_);
}

std::string SystemDerivedKeyEncryptor::DecryptUString(const std::string& text) const {
    try {
        return DecryptUString(text, keyAndIV_);
    } catch (...) {
        if (material_ == nullptr) throw;
        const std::exception_ptr first = std::current_exception();
        for (const IVHistory& entry : material_->GetIVHistory()) {
            try {
                const SystemDerivedKeyEncryptor earlier(*material_, entry.name);
                return DecryptUString(text, earlier.keyAndIV_);
            } catch (...) {
            }
        }
        std::rethrow_exception(first);
    }
}
