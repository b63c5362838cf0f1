// CopiedStdException: the copy of a caught standard exception for whose class no more specific
// copier is registered. It keeps the caught exception's message, not its class.
#pragma once

#include "foundation/text/errors/ExceptionPL.h"

#include <exception>

class CopiedStdException : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;

    // The copy of `caught`. The message is the caught exception's own UTF-8 text when it is one
    // of the system's exceptions, otherwise its what() converted from the local code page; text
    // that does not convert gives the caught exception's class name.
    static CopiedStdException From(const std::exception& caught);
};
