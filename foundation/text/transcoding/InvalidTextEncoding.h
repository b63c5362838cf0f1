// InvalidTextEncoding: text handed to a transcoder is malformed in its encoding (a stray or missing
// continuation byte, an unpaired surrogate, a value outside Unicode, a non-ASCII byte in US-ASCII
// text). Malformed text is never repaired or replaced by substitute characters.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class InvalidTextEncoding : public DebuggableException {};
