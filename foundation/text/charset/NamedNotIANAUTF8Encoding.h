// NamedNotIANAUTF8Encoding: text in a named character set was to be viewed as UTF-8 without
// conversion, but it is neither UTF-8 nor pure US-ASCII.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class NamedNotIANAUTF8Encoding : public DebuggableException {};
