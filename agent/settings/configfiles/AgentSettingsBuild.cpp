// The agent's build of the settings layer (see SettingsBuild.h); overridden by the query tools.
#include "agent/settings/configfiles/SettingsBuild.h"

__attribute__((weak)) bool IsQueryToolSettingsBuild() {
    return false;
}
