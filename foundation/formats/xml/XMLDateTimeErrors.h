// The failures of the agent's reader of XML date-time texts.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// A date-time text is malformed.
class InvalidDateTimeString : public DebuggableException {};

// A date-time text has a negative year.
class InvalidDateTimeNegativeYear : public DebuggableException {};
