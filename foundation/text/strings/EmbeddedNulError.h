// EmbeddedNulError: bytes meant for a NUL-terminated string hold a NUL, which would end the
// string early: a system call would act on the part before it, another name than the one given.
// Its text is its class name.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class EmbeddedNulError : public DebuggableException {};
