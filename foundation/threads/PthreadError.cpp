// PthreadError: the message of a failed threads call.
#include "foundation/threads/PthreadError.h"

#include "foundation/io/fileerrors/MakeErrorString.h"

PthreadError::PthreadError(int code)
    : ExceptionPL(MakeErrorString(static_cast<std::uint32_t>(code)).Ref()) {}

void ThrowPthreadError(int code) {
    if (code != 0) throw PthreadError(code);
}
