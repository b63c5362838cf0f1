// OpenSSLHashReceiver: a DataReceiver that digests the stream pushed into it with one of the
// crypto library's digests. Bind the digest, Start, Receive any number of times, ReceiveEnd, then
// ask Value as often as wanted (the digest is finished once, at the first call). A new Start
// begins a fresh digest. Inside, a digest BIO sits in front of a null sink: the digest BIO sees
// every byte on its way to the sink.
#pragma once

#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>

class OpenSSLHashReceiver : public DataReceiver {
public:
    // Binds the digest and forgets any value; returns the receiver. Call before Start.
    DataReceiver& operator()(const EVP_MD* digest);
    // The same with the digest of a NID of the table (EVPInitializer); a NID outside it binds no
    // digest, and Start then throws NewDigestBIOFailed.
    DataReceiver& operator()(std::int32_t nid);

    // Builds a new BIO chain for the bound digest, releasing the previous one. Throws
    // NewDigestBIOFailed (also when no digest is bound) and NewBIOFailed.
    void Start() override;
    // Digests the bytes. Throws BIOWriteFailed; StreamTargetNotSet before Start.
    void Receive(ConstData bytes) override;
    // Flushes the chain. Throws FlushBIOFailed; StreamTargetNotSet before Start.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

    // The digest BIO at the head of the chain; null before the first Start.
    BIO* Bio() const noexcept { return chain_.Front(); }
    // The finished digest with its algorithm (MakeOpenSSLHashValue). Throws BIOReadFailed when
    // the library cannot finish it, StreamTargetNotSet before Start.
    const OpenSSLHashValue& Value() const;

private:
    BIO* StartedChain() const;

    const EVP_MD* digest_ = nullptr;
    AutoBIODeque chain_;
    mutable OpenSSLHashValue value_;
};
