// The failures of writing the agent's logs; the loggers catch them and lose the line.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// A log file could not be opened, written, rotated or closed.
class LogWriteFailed : public DebuggableException {};
