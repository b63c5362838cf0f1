// The query tools' build of the settings layer (see SettingsBuild.h): linked as an object file,
// so that it replaces the agent's weak definition.
#include "agent/settings/configfiles/SettingsBuild.h"

bool IsQueryToolSettingsBuild() {
    return true;
}
