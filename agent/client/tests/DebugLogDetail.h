// The debug log's detail for the tests: level, size limit and file from the option values.
#pragma once

#include "agent/control/options/OptionValues.h"

namespace ClientTesting {

void SetDebugLogDetail(OptionValues& values);

} // namespace ClientTesting
