// PthreadError: a POSIX threads call failed; the message is the system's text for its return code.
#pragma once

#include "foundation/text/errors/ExceptionPL.h"

class PthreadError : public ExceptionPL {
public:
    explicit PthreadError(int code);
};

// Throws PthreadError(code) unless `code` is 0.
void ThrowPthreadError(int code);
