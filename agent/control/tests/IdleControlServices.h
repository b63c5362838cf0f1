// The control manager's services of an idle agent, for tests: those it stands on alone. A test
// double derives from it and overrides what its test watches.
#pragma once

#include "agent/control/StandAloneControlServices.h"

using IdleControlServices = StandAloneControlServices;
