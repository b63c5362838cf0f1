// The operators "*" that pair a time range with an integer or a boolean into a timed value.
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/TimedValue.h"

namespace {

const TimedValueRegistration<integer> timedIntegers;
const TimedValueRegistration<boolean> timedBooleans;

} // namespace
