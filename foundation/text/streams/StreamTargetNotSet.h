// StreamTargetNotSet: a stream adapter (a filterer, a collector, a line splitter or flattener)
// was fed before the receiver or string it passes the stream on to was set.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class StreamTargetNotSet : public DebuggableException {};
