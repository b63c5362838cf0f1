// The agent's build of the process table (see ProcessTableBuild.h); overridden by the query tools.
#include "agent/main/ProcessTableBuild.h"

__attribute__((weak)) bool IsQueryToolProcessTableBuild() {
    return false;
}
