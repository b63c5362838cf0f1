// The failures of reading a masthead file's structure.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/mime/SignatureFailures.h"

// A file whose outer entity is not a multipart/signed message with a boundary throws
// NotASignedMessage (SignatureFailures.h).
// The signed entity is neither multipart/related of the masthead type nor multipart/signed, or
// its signed layers are nested deeper than a masthead ever is.
class NotAMasthead : public DebuggableException {};
// A multipart body ended before its first part began (no delimiter line for its boundary).
class MultipartFirstPartMissing : public DebuggableException {};
// A multipart body ended inside its first part (no delimiter line after it).
class MultipartPartUnterminated : public DebuggableException {};
