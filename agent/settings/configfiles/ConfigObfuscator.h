// The password files: beside each component's configuration file, an INI file of the same
// layout (ConfigFileFormat.h) that keeps the protected values of the secret settings, each in a
// section named by its key name, as the value "value". This is the writing side that the
// settings store uses; the file is rewritten whole through a temporary file, keeps its mode,
// owner and group, and is created readable by its owner only.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <string>

namespace configobfuscator {

// The password files that can be written, by component.
enum ConfigObfuscatorFile : int {
    ZELServerOBFFile = 0,
    DashwellOBFFile = 1,
    ZELClientOBFFile = 2,
    ZELPellmarchOBFFile = 3,
};

// The password files by role. The defaults are the installed paths; tests pass their own.
struct PasswordFilePaths {
    std::string server = "/var/opt/ZELServer/zelserver.obf";
    std::string reportsServer = "/var/opt/ZELDashwellServer/zeldashwell.obf";
    std::string client = "/var/opt/ZELClient/zelclient.obf";
    // The relay's file name, in the plug-in portal's folder.
    std::string pluginPortal = "/var/opt/ZELPellmarch/zelrelay.obf";
    std::string relay = "/var/opt/ZELRelay/zelrelay.obf";
};

// Points the module at other files and drops its cached dictionaries. For tests and start-up.
void UsePasswordFiles(const PasswordFilePaths& paths);

// Stores the protected `value` under `keyName` in password file `file` (0 to 3), creating the
// file (mode 0600) when it is missing. A key name or value that is not US-ASCII is stored in the
// content exchange character set. False for another file number, an empty key name, a file that
// cannot be loaded or rewritten, a value beyond the file's limits, and always in the query tools.
bool UpdatePasswordFile(int file, const UStringRef<UTF8>& keyName, const UStringRef<UTF8>& value);

} // namespace configobfuscator
