// Reading one property of the program's version information by name.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"

// The version information has no property of the name asked for.
class ResourceError : public DebuggableException {};

// The value of the property `name` (exact, case-sensitive match), valid for the life of the
// process; throws ResourceError for a name the table does not hold.
UStringRef<UTF8> GetResourceProperty(const UStringRef<UTF8>& name);
