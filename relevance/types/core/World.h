// world: the type of the implicit object of every world property, registered under the empty
// name that a property registered without a direct object names. The value class is the
// engine's own (the world value that world expressions yield); this file registers its type.
#pragma once

#include "relevance/engine/expressions/WorldValue.h"
