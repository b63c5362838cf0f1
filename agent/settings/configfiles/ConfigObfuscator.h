// The password files: beside each component's configuration file, an INI file of the same
// layout (ConfigFileFormat.h) that keeps the protected values of the secret settings, each in a
// section named by its key name, as the value "value". A file is rewritten whole through a
// temporary file of its own, keeps its mode, owner and group, and is created readable by its
// owner only. Each file is read into a cache on first use; from then on the cache changes only by
// this module's own writes and is never read again from disk, so another program's rewrite is
// seen only by the fresh reads (ExistClientObfuscatedKey, RetrievePasswordFromFile with
// `freeAfter`, CheckAndRewritePasswordFile). One recursive lock guards the caches and the writes.
//
// Key names and values are UTF-8 here; in a file, a key name or value that is not US-ASCII is
// kept in the content exchange character set (GetZQVNamedTextEncoding).
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

#include <functional>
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

// The stored (protected) value of `keyName` from the first of the client, server, relay and
// reports server files that holds a non-empty one; empty when none does, and for an empty key
// name, a missing file or one that cannot be read. With `freeAfter` each file is read afresh
// instead of through its cache. The plug-in portal's file is never asked.
AutoUString<UTF8> RetrievePasswordFromFile(const UStringRef<UTF8>& keyName, bool freeAfter);

// Whether the client file, read afresh, holds a non-empty value for `keyName`.
bool ExistClientObfuscatedKey(const UStringRef<UTF8>& keyName);

// Whether the file of number 0, 1 or 2 exists; false for any other number.
bool ExistsObfuscatorFile(int file);

// Writing another component's file is not done here: always false.
bool UpdateComponentPasswordFile(const UStringRef<UTF8>& keyName, const UStringRef<UTF8>& value);

// The replacement of a stored value: the empty text keeps the value as it is.
using PasswordRewrite = std::function<AutoUString<UTF8>(const UStringRef<UTF8>& stored)>;

// Reads file `file` (0 to 3) afresh and passes every stored value to `rewrite`; each non-empty
// answer is stored in place of that value (UpdatePasswordFile). A file left as it was is not
// written. Nothing for another number, a missing file or one that cannot be read.
void CheckAndRewritePasswordFile(int file, const PasswordRewrite& rewrite);

// PurgeIVHistory, and FixPermissionOfSaltFiles then FixPermissionOfIVHistoryFiles, of the
// stored-value protection (TextObfuscator.h); nothing in the query tools.
void PurgeKeySourceHistory();
void FixPermissionsOfSecuritySetup();

// A value as the file reader gives it, made UTF-8: US-ASCII text without "%" as it is; otherwise
// taken as text in the content exchange character set, percent-decoded when it holds a "%".
// Text that does not decode (a bad escape, bytes the set cannot hold) gives the empty text.
std::string DecodePasswordFromDictionary(const std::string* text);
// The key name of an entry key: decoded as above, cut before its last ":value".
std::string DecodeSectionFromDictionary(const std::string& text);

} // namespace configobfuscator
