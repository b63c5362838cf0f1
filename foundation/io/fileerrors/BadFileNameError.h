// BadFileNameError: a file name or path that cannot be used, such as a path holding a NUL byte,
// which a system call would cut short and so apply to another file. It is not a FileIOError: no
// operation on the file was attempted. Its text is its class name.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class BadFileNameError : public DebuggableException {};
