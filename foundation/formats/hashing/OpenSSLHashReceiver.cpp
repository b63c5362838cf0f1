// Digesting a byte stream through a digest BIO.
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"

#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/HashValueMakers.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <utility>

DataReceiver& OpenSSLHashReceiver::operator()(const EVP_MD* digest) {
    digest_ = digest;
    value_ = OpenSSLHashValue();
    return *this;
}

DataReceiver& OpenSSLHashReceiver::operator()(std::int32_t nid) {
    return (*this)(GetEVP_MD(nid));
}

void OpenSSLHashReceiver::Start() {
    value_ = OpenSSLHashValue();
    chain_ = AutoBIODeque();
    AutoBIODeque chain(NewDigestBIO(digest_));
    chain.PushBack(NewBIO(Crypto().BIO_s_null()));
    chain_ = std::move(chain);
}

void OpenSSLHashReceiver::Receive(ConstData bytes) {
    value_ = OpenSSLHashValue();
    StartedChain() << bytes;
}

void OpenSSLHashReceiver::ReceiveEnd() {
    value_ = OpenSSLHashValue();
    FlushBIO(StartedChain());
}

const OpenSSLHashValue& OpenSSLHashReceiver::Value() const {
    if (value_.IsEmpty())
        value_ = MakeOpenSSLHashValue(StartedChain(), Crypto().EVP_MD_type(digest_));
    return value_;
}

BIO* OpenSSLHashReceiver::StartedChain() const {
    if (chain_.IsEmpty()) throw StreamTargetNotSet();
    return chain_.Front();
}
