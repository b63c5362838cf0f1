// RequiredValueWouldOverflow: a value does not fit the width that its receiver needs (a stream
// position beyond 32 bits, a serialised count or length the target cannot hold).
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class RequiredValueWouldOverflow : public DebuggableException {};
