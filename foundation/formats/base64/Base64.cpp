// One-shot Base64 conversions: each runs the whole input through a fresh filter into a result
// sized for it beforehand.
#include "foundation/formats/base64/Base64.h"

#include "foundation/formats/base64/Base64Decoder.h"
#include "foundation/formats/base64/Base64Encoder.h"
#include "foundation/formats/base64/VectorAppender.h"
#include "foundation/text/streams/DataFilterer.h"
#include "foundation/text/streams/StringReceiver.h"

#include <cstddef>

std::string Base64Encode(ConstData bytes) {
    // The text is four characters per started group of three bytes: room for all of it at once
    // spares copying it again each time it outgrows its string.
    std::string text;
    text.reserve((std::size_t{bytes.Size()} + 2) / 3 * 4);
    Base64Encoder encoder;
    StringReceiver collector(text);
    StartReceiveAndEnd(collector, bytes, encoder);
    return text;
}

std::vector<unsigned char> Base64Decode(ConstData text) {
    std::vector<unsigned char> bytes;
    // At most three bytes per four characters (fewer when the text holds other bytes).
    bytes.reserve(std::size_t{text.Size()} / 4 * 3 + 3);
    Base64Decoder decoder;
    VectorAppender appender(bytes);
    StartReceiveAndEnd(appender, text, decoder);
    return bytes;
}
