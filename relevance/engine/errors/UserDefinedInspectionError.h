// UserDefinedInspectionError: the relevance text raised an error of its own, with the phrase
// "error" applied to a string. It carries that string (at most its first 1,024 bytes, followed
// by a zero byte); its what() stays the class name.
#pragma once

#include "foundation/bytes/ConstData.h"
#include "foundation/exceptions/DebuggableException.h"
#include "relevance/engine/errors/TruncatedText.h"

#include <cstdint>

class UserDefinedInspectionError : public DebuggableException {
public:
    // The most bytes of a message the exception keeps; a longer message keeps its beginning.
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
