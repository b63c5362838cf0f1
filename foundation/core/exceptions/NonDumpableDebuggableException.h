// NonDumpableDebuggableException: the base of failures that are expected in normal running (an
// address already in use, say) and are not worth a diagnostic dump.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class NonDumpableDebuggableException : public DebuggableException {};
