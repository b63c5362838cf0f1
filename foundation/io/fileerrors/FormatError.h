// FormatError: stored data is malformed (a record without its markers, a length out of range) or
// a text is too long for the record it should go into. Its text is its class name.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/fileerrors/FileErrorCopiers.h"

class FormatError : public DebuggableException {};
