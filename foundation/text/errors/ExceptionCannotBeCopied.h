// ExceptionCannotBeCopied: what a copy of a caught exception becomes when no registered copier
// recognises it (an exception that is not a std::exception, such as a thrown int).
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class ExceptionCannotBeCopied : public DebuggableException {};
