// The one failure of StringPL: an index, count or size outside what the string can hold.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// what() is "StringPLOutOfBoundsException".
class StringPLOutOfBoundsException : public DebuggableException {};
