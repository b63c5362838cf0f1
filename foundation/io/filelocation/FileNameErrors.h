// The failures of cutting and reading file names (FileName.h). None carries data or a text of its
// own: the class name is the message. Their copiers are registered with the location errors.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// A file name that cannot serve: too short to hold a date, nothing left after a cut, or no
// leading digits. Its text is its class name.
class IllegalFileName : public DebuggableException {};

// A file name does not begin with the prefix asked for.
class PrefixDoesNotMatch : public DebuggableException {};

// A file name does not end with the extension asked for.
class ExtensionDoesNotMatch : public DebuggableException {};
