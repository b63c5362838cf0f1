// The cipher stage: a cipher BIO in front of a BIO that writes into the next receiver.
#include "agent/crypto/envelopes/symmetric/SymmetricCipher.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <utility>

DataReceiver& SymmetricCipher::operator()(DataReceiver& next, const EVP_CIPHER* cipher,
                                          const std::vector<unsigned char>& key,
                                          const std::vector<unsigned char>& iv,
                                          EncryptOrDecrypt direction) {
    next_ = &next;
    cipher_ = cipher;
    key_ = key;
    iv_ = iv;
    direction_ = direction;
    return *this;
}

void SymmetricCipher::Start() {
    if (next_ == nullptr) throw StreamTargetNotSet();
    chain_ = AutoBIODeque();
    const CryptoFunctions& crypto = Crypto();
    if (cipher_ == nullptr) throw SetCipherFailed();
    // The library reads as many key and vector bytes as the cipher takes, whatever we hold.
    if (key_.size() < static_cast<std::size_t>(crypto.EVP_CIPHER_key_length(cipher_)) ||
        iv_.size() < static_cast<std::size_t>(crypto.EVP_CIPHER_iv_length(cipher_)))
        throw SymmetricKeyTooShort();
    AutoBIO cipherBIO = NewBIO(crypto.BIO_f_cipher());
    if (crypto.BIO_set_cipher(cipherBIO.Get(), cipher_, key_.data(), iv_.data(),
                              direction_ == Encrypt ? 1 : 0) <= 0)
        throw SetCipherFailed();
    AutoBIODeque chain(std::move(cipherBIO));
    chain.PushBack(NewWritingBIO(*next_));
    chain_ = std::move(chain);
    next_->Start();
}

void SymmetricCipher::Receive(ConstData bytes) {
    StartedChain() << bytes;
}

void SymmetricCipher::ReceiveEnd() {
    FlushBIO(StartedChain());
    next_->ReceiveEnd();
}

BIO* SymmetricCipher::StartedChain() const {
    if (chain_.IsEmpty()) throw StreamTargetNotSet();
    return chain_.Front();
}
