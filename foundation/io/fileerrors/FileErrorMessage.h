// FileErrorMessage::GetErrorMessage: the name of the file error being handled, for code that
// reports a failure by its kind (the retrieved-property manager, site gathering).
#pragma once

#include "foundation/core/textview/UStringRef.h"

namespace FileErrorMessage {

// Call inside a handler. The class name of the exception being handled when it is a
// BadFileNameError, a FormatError or a FileIOError ("FileNotFoundError", "FormatError", ...; a
// kind of FileIOError is named by its own class, "FileIOError" only for the base itself). Any
// other exception propagates out of the call unchanged. Outside a handler: the empty text.
UStringRef<UTF8> GetErrorMessage();

} // namespace FileErrorMessage
