// The failures of the time readers beyond ParsingFailure (text the grammar does not accept) and
// StackFull (a malformed text with too many values in a row). None carries data: each reports
// its class name.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// The text names a day that does not exist (31 Feb 2003).
class NoSuchDate : public DebuggableException {};

// The text names a time of day that does not exist (24:00, 10:60).
class NoSuchTimeOfDay : public DebuggableException {};

// The weekday in the text is not the weekday of its date.
class WrongDayOfWeek : public DebuggableException {};

// A reader that needs a zone got a text without one (a military letter does not count).
class NoTimeZone : public DebuggableException {};

// A numeric time stamp has a length other than 8, 10, 12 or 14 bytes.
class InvalidTime : public DebuggableException {};
