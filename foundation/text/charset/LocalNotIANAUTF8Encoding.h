// LocalNotIANAUTF8Encoding: UTF-8 text was to be viewed as local text (or local text as UTF-8)
// without conversion, but the local character set is not UTF-8 and the text is not pure US-ASCII.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class LocalNotIANAUTF8Encoding : public DebuggableException {};
