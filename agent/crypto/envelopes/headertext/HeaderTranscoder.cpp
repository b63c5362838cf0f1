// The UTF-8 consumer of decoded header text.
#include "agent/crypto/envelopes/headertext/HeaderTranscoder.h"

HeaderTranscoder<UTF8>::HeaderTranscoder(UTextReceiver<UTF8>& target, const char* defaultCharset)
    : target_(&target), defaultCharset_(defaultCharset), joiner_(target), run_(joiner_) {}

void HeaderTranscoder<UTF8>::Start() {
    target_->Start(UTF8{});
}

DataReceiver& HeaderTranscoder<UTF8>::UseDefaultCharacterSet() {
    return run_(defaultCharset_);
}

DataReceiver& HeaderTranscoder<UTF8>::UseCharacterSet(ConstData charset) {
    if (charset.Size() > IANANamedTextEncoding::capacity)
        throw EncodingUnknownToSimpleIANATranscoder();
    return run_(IANANamedTextEncoding(charset));
}

void HeaderTranscoder<UTF8>::ReceiveEnd() {
    target_->ReceiveEnd();
}
