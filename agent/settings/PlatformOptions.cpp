// The platform's option functions.
#include "agent/settings/PlatformOptions.h"

#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/SettingsBuild.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "foundation/io/fileio/FileOperations.h"

#include <cstdlib>
#include <string>

namespace UnixPlatform {
namespace {

std::string ActionMastheadPath() {
    const char* configured = std::getenv("ZELClientActionMastheadPath");
    return configured ? configured : "/etc/opt/ZELClient/actionsite.azqm";
}

} // namespace

void RefreshOptions() {
    if (!IsQueryToolSettingsBuild()) SetConfigFileToReparse();
    ReparseConfigFile();
}

const FileLocation& GetDefaultStorageLocation() {
    static const FileLocation location(U8("/var/opt/ZELClient"));
    return location;
}

const FileLocation& GetDefaultLibLocation() {
    static const FileLocation location(U8("/opt/ZELClient/ZELLib"));
    return location;
}

const FileLocation& ActionMasthead() {
    static const FileLocation location(StdToUTF8(ActionMastheadPath()));
    return location;
}

const FileLocation& ActionMastheadBackup() {
    static const FileLocation location(StdToUTF8(ActionMastheadPath() + ".bak1024"));
    return location;
}

bool SetActionMasthead(const FileLocation& location) {
    if (location.Compare(ActionMasthead()) == 0) return true;
    try {
        ::ForceCopyFile(location, ActionMasthead());
        return true;
    } catch (...) {
        return false;
    }
}

bool GetUseUrlMoniker() {
    return false;
}

void TransferOldActionLock() {}

} // namespace UnixPlatform
