// SymmetricCipher: a stream stage that encrypts or decrypts what it receives with one of the
// crypto library's block ciphers and passes the result on. The library's default block padding
// stays on: encrypted output is the input length rounded up to the next whole block (a whole
// extra block when it is already a multiple), and decryption checks the padding at the end of
// the stream, which is where a wrong key or damaged data nearly always shows.
#pragma once

#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/text/streams/DataReceiver.h"

#include <vector>

// A cipher BIO could not be made or set to its cipher, key and initialisation vector.
class SetCipherFailed : public OpenSSLError {};
// The key or the initialisation vector is shorter than the cipher needs.
class SymmetricKeyTooShort : public DebuggableException {};

class SymmetricCipher : public DataReceiver {
public:
    enum EncryptOrDecrypt { Encrypt = 0, Decrypt = 1 };

    SymmetricCipher() = default;
    SymmetricCipher(const SymmetricCipher&) = delete;
    SymmetricCipher& operator=(const SymmetricCipher&) = delete;

    // Binds the next receiver (which must outlive the stream), the cipher, copies of the key and
    // the initialisation vector, and the direction; returns the stage.
    DataReceiver& operator()(DataReceiver& next, const EVP_CIPHER* cipher,
                             const std::vector<unsigned char>& key,
                             const std::vector<unsigned char>& iv, EncryptOrDecrypt direction);

    // Builds the cipher chain in front of the next receiver and starts that receiver. Throws
    // SymmetricKeyTooShort, SetCipherFailed, NewBIOFailed.
    void Start() override;
    // Throws BIOWriteFailed.
    void Receive(ConstData bytes) override;
    // Writes the last block (checking the padding when decrypting; FlushBIOFailed when it is
    // wrong), then ends the next receiver.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    BIO* StartedChain() const;

    DataReceiver* next_ = nullptr;
    const EVP_CIPHER* cipher_ = nullptr;
    std::vector<unsigned char> key_;
    std::vector<unsigned char> iv_;
    AutoBIODeque chain_;
    EncryptOrDecrypt direction_ = Encrypt;
};
