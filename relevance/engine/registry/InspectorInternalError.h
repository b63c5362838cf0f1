// InspectorInternalError: an inspector found its own state inconsistent (a step that cannot
// happen when the engine calls it as it should, an unexpected enumeration value, a buffer that
// would overflow). It names the source file and the line that noticed, in a message that the
// query front-ends show as it stands: "Inspector internal error (file: <file> line: <line>)".
// Its what() stays the class name, as for every engine failure.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/hashing/InspectorDefinedError.h"

#include <string>

class InspectorInternalError : public InspectorDefinedError {
public:
    // `file` is the caller's own source file, copied into the message unchanged.
    InspectorInternalError(const char* file, unsigned line);

    // The message, without a terminating NUL; the same bytes on every call.
    ConstData Message() const override;

private:
    std::string message;
};
