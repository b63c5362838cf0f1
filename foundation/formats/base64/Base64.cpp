// One-shot Base64 conversions: each runs the whole input through a fresh filter.
#include "foundation/formats/base64/Base64.h"

#include "foundation/formats/base64/Base64Decoder.h"
#include "foundation/formats/base64/Base64Encoder.h"
#include "foundation/formats/base64/VectorAppender.h"
#include "foundation/text/streams/DataFilterer.h"

std::string Base64Encode(ConstData bytes) {
    Base64Encoder encoder;
    return ApplyFilter(bytes, encoder);
}

std::vector<unsigned char> Base64Decode(ConstData text) {
    std::vector<unsigned char> bytes;
    Base64Decoder decoder;
    VectorAppender appender(bytes);
    StartReceiveAndEnd(appender, text, decoder);
    return bytes;
}
