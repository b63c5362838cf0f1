// Digesting a byte stream through a digest BIO.
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"

#include "foundation/formats/hashing/HashValueMakers.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <algorithm>

namespace {

// BIO_write takes an int count; larger ranges go in slices of this size.
constexpr std::uint32_t largestWrite = 1u << 30;

} // namespace

DataReceiver& OpenSSLHashReceiver::operator()(const EVP_MD* digest) {
    digest_ = digest;
    value_ = OpenSSLHashValue();
    return *this;
}

void OpenSSLHashReceiver::Start() {
    value_ = OpenSSLHashValue();
    chain_ = AutoBIO();
    const CryptoFunctions& crypto = Crypto();
    if (!digest_) throw NewDigestBIOFailed();
    AutoBIO chain(crypto.BIO_new(crypto.BIO_f_md()));
    if (!chain.Get()) throw NewDigestBIOFailed();
    if (crypto.BIO_ctrl(chain.Get(), cryptoBIOControlSetMD, 0, const_cast<EVP_MD*>(digest_)) <= 0)
        throw NewDigestBIOFailed();
    AutoBIO sink = NewBIO(crypto.BIO_s_null());
    crypto.BIO_push(chain.Get(), sink.Release());
    chain_ = std::move(chain);
}

void OpenSSLHashReceiver::Receive(ConstData bytes) {
    value_ = OpenSSLHashValue();
    BIO* chain = StartedChain();
    const CryptoFunctions& crypto = Crypto();
    while (!bytes.IsEmpty()) {
        const std::uint32_t size = std::min(bytes.Size(), largestWrite);
        if (crypto.BIO_write(chain, bytes.Start(), static_cast<int>(size)) !=
            static_cast<int>(size))
            throw BIOWriteFailed();
        bytes = ConstData(bytes.Start() + size, bytes.End());
    }
}

void OpenSSLHashReceiver::ReceiveEnd() {
    value_ = OpenSSLHashValue();
    if (Crypto().BIO_ctrl(StartedChain(), cryptoBIOControlFlush, 0, nullptr) <= 0)
        throw FlushBIOFailed();
}

const OpenSSLHashValue& OpenSSLHashReceiver::Value() const {
    if (value_.IsEmpty())
        value_ = MakeOpenSSLHashValue(StartedChain(), Crypto().EVP_MD_type(digest_));
    return value_;
}

BIO* OpenSSLHashReceiver::StartedChain() const {
    if (!chain_.Get()) throw StreamTargetNotSet();
    return chain_.Get();
}
