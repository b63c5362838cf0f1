// Whether an action or a multi-action group may run now.
#include "agent/actions/manager/ActionEvaluation.h"

#include <gtest/gtest.h>
