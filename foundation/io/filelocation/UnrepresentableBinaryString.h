// Failures of asking for uninterpreted 8-bit bytes (binary paths and names) as text. Their texts
// are their class names.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// The bytes cannot be expressed in the text encoding asked for.
class UnrepresentableBinaryString : public DebuggableException {};

// The bytes are not valid UTF-8.
class UnrepresentableBinaryStringU8 : public UnrepresentableBinaryString {};
