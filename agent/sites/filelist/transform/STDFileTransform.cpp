// The transform record and the filters it chooses.
#include "agent/sites/filelist/transform/STDFileTransform.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"

namespace {

constexpr std::uint8_t transformFormatVersion = 0;

std::vector<unsigned char> ByteVector(ConstData bytes) {
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

} // namespace

STDFileTransform::STDFileTransform(TransformType type, ConstData initialisationVector,
                                   ConstData key)
    : type_(type), iv_(ByteVector(initialisationVector)), key_(ByteVector(key)) {}

std::string WriteSTDFileTransform(const STDFileTransform& transform) {
    std::string record;
    record.push_back(static_cast<char>(transformFormatVersion));
    record.push_back(static_cast<char>(transform.Type()));
    if (transform.Type() == STDFileTransform::encrypted) {
        record.append(transform.InitialisationVector().begin(),
                      transform.InitialisationVector().end());
        record.append(transform.Key().begin(), transform.Key().end());
    }
    return record;
}

STDFileTransform ReadSTDFileTransform(ConstBuffer& buffer) {
    if (buffer.IsEmpty() || *buffer.Cursor() != transformFormatVersion)
        throw InvalidSTDFileTransform(U8("Invalid agent-transform (incompatible version)"));
    buffer.Get();
    if (buffer.IsEmpty())
        throw InvalidSTDFileTransform(U8("Invalid agent-transform (type is missing)"));
    switch (buffer.Get()) {
    case STDFileTransform::plain:
        return STDFileTransform::Plain();
    case STDFileTransform::compressed:
        return STDFileTransform::Compressed();
    case STDFileTransform::encrypted:
        break;
    default:
        throw InvalidSTDFileTransform(U8("Invalid agent-transform (unknown type)"));
    }
    const CryptoFunctions& crypto = Crypto();
    const EVP_CIPHER* cipher = crypto.EVP_aes_256_cbc();
    const auto ivSize = static_cast<std::uint32_t>(crypto.EVP_CIPHER_iv_length(cipher));
    const auto keySize = static_cast<std::uint32_t>(crypto.EVP_CIPHER_key_length(cipher));
    if (buffer.Size() < ivSize + keySize)
        throw InvalidSTDFileTransform(
            U8("Invalid agent-transform (encryption key size is too short)"));
    const ConstData iv(buffer.Cursor(), buffer.Cursor() + ivSize);
    const ConstData key(buffer.Cursor() + ivSize, buffer.Cursor() + ivSize + keySize);
    buffer.Skip(ivSize + keySize);
    return STDFileTransform::Encrypted(iv, key);
}

DataReceiver& STDFileEncoder::operator()(DataReceiver& stored, const STDFileTransform& transform) {
    switch (transform.Type()) {
    case STDFileTransform::compressed:
        return writer_(stored);
    case STDFileTransform::encrypted:
        return cipher_(stored, Crypto().EVP_aes_256_cbc(), transform.Key(),
                       transform.InitialisationVector(), SymmetricCipher::Encrypt);
    case STDFileTransform::plain:
        break;
    }
    return stored;
}

DataReceiver& STDFileDecoder::operator()(DataReceiver& plain, const STDFileTransform& transform) {
    switch (transform.Type()) {
    case STDFileTransform::compressed:
        return remover_(plain);
    case STDFileTransform::encrypted:
        return cipher_(plain, Crypto().EVP_aes_256_cbc(), transform.Key(),
                       transform.InitialisationVector(), SymmetricCipher::Decrypt);
    case STDFileTransform::plain:
        break;
    }
    return plain;
}
