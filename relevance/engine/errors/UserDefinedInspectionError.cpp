// UserDefinedInspectionError keeps its own copy of the message, shortened to whole UTF-8
// characters; its exception copier is registered here.
#include "relevance/engine/errors/UserDefinedInspectionError.h"

#include "foundation/text/errors/ExceptionCopier.h"

namespace {

const ExceptionCopierRegistration<UserDefinedInspectionError> copier;

bool IsContinuationByte(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The number of bytes of the character that `lead` begins; 0 when it begins none.
std::uint32_t SequenceLength(std::uint8_t lead) {
    if (lead >= 0xC0 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    return 0;
}

} // namespace

ConstData ShortenedToWholeCharacters(ConstData text, std::uint32_t limit) {
    if (text.Size() <= limit) return text;
    const std::uint8_t* bytes = text.Start();
    // Walk back from the first byte left out to the start of its character: at most three
    // continuation bytes.
    std::uint32_t start = limit;
    while (start > 0 && limit - start < 3 && IsContinuationByte(bytes[start]))
        --start;
    const std::uint32_t length = SequenceLength(bytes[start]);
    // Only a character that begins before the limit and ends behind it is left out whole;
    // continuation bytes that belong to no such character are not text to keep whole.
    const bool straddles = start < limit && length != 0 && start + length > limit;
    return ConstData(bytes, bytes + (straddles ? start : limit));
}

UserDefinedInspectionError::UserDefinedInspectionError(ConstData message)
    : message(ShortenedToWholeCharacters(message, maximumMessageLength)) {}

UserDefinedInspectionError::~UserDefinedInspectionError() = default;
