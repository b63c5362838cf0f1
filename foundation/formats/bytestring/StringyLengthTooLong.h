// The failure of a byte string whose size (its bytes plus the terminating NUL) would not fit in
// 32 bits.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class StringyLengthTooLong : public DebuggableException {};
