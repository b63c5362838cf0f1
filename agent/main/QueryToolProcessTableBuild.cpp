// The query tools' build of the process table (see ProcessTableBuild.h): linked as an object
// file, so that it replaces the agent's weak definition.
#include "agent/main/ProcessTableBuild.h"

bool IsQueryToolProcessTableBuild() {
    return true;
}
