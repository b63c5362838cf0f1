// UserDefinedInspectionError: the relevance text raised an error of its own, with the phrase
// "error" applied to a string. It carries that string (at most its first 1,024 bytes, shortened
// to the last whole UTF-8 character, followed by a zero byte); its what() stays the class name.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "relevance/engine/errors/TruncatedText.h"

#include <cstdint>

class UserDefinedInspectionError : public DebuggableException {
public:
    // The most bytes of a message the exception keeps; a longer message keeps its beginning,
    // without the character that the limit would cut.
    static constexpr std::uint32_t maximumMessageLength = 1024;

    explicit UserDefinedInspectionError(ConstData message);
    UserDefinedInspectionError(const UserDefinedInspectionError&) = default;
    ~UserDefinedInspectionError() override;

    ConstData Message() const { return message.Bytes(); }
    // The message followed by a zero byte.
    const char* MessageCString() const { return message.CString(); }

private:
    TruncatedText<maximumMessageLength> message;
};

// The first `limit` bytes of `text`, less the bytes of a UTF-8 character that begins before the
// limit and ends behind it; the whole text when it is not longer than the limit. Bytes that are
// not well-formed UTF-8 are cut at the limit.
ConstData ShortenedToWholeCharacters(ConstData text, std::uint32_t limit);
