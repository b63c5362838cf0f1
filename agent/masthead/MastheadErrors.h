// The failures of reading a masthead file's structure.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// The outer entity of the file is not a multipart/signed message with a boundary. Its message is
// "NotASignedMessage", the verifying reader's word for the same fault; the verifying reader's
// class of that name is a signature failure, which this reader, checking no signature, is not.
class NotASignedMastheadFile : public DebuggableException {
public:
    const char* what() const noexcept override { return "NotASignedMessage"; }
    UStringRef<UTF8> uwhat() const noexcept override;
};
// The signed entity is neither multipart/related of the masthead type nor multipart/signed, or
// its signed layers are nested deeper than a masthead ever is.
class NotAMasthead : public DebuggableException {};
// A multipart body ended before its first part began (no delimiter line for its boundary).
class MultipartFirstPartMissing : public DebuggableException {};
// A multipart body ended inside its first part (no delimiter line after it).
class MultipartPartUnterminated : public DebuggableException {};
