// The text form of multi-part versions: decimal parts separated by commas ("12,0,7"), without
// the trailing zero parts.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/text/versions/ManyVersion.h"

// The version written in `text`, read as ManyVersionMaker reads it; never fails ("1,,2" is 1,2,
// "1.2.3" is 1, "abc" the zero version).
ManyVersion TextToManyVersion(ConstData text);

// The parts up to the last non-zero one, in decimal, separated by single commas; the zero version
// is the empty text. 1407 characters hold 128 parts of ten digits and their commas; a longer
// view that does not fit throws ConstDataCapacityExceeded.
USAsciiStringOfCapacity<1407> ManyVersionToText(ConstManyVersionRef version);
