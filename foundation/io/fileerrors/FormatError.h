// FormatError: stored data is malformed (a record without its markers, a length out of range) or
// a text is too long for the record it should go into. Its text is its class name.
#pragma once

#include "foundation/exceptions/DebuggableException.h"
#include "foundation/fileerrors/FileErrorCopiers.h"

class FormatError : public DebuggableException {};
