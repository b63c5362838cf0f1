// VersionComponentsNotInspectable: a revision (major, minor, patch, build) was asked of a version
// whose text is not a dotted version, so it has no parts to inspect.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class VersionComponentsNotInspectable : public DebuggableException {};
