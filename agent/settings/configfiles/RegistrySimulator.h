// RegistrySimulator: a registry-style store of named values kept in the INI configuration files
// of the agent and of the sibling components installed on the same computer. A registry path
// (UTF-8, components separated by backslashes) names a section; the named values under the path
// are the keys of that section. In the file a section name is the path percent-coded over
// SafeByteSet (letters, digits, "_", " ", "-", "[", "\" and "]" stay plain).
//
// Reads ask the six files in a fixed order and take the first answer; writes go to the agent's
// own file alone, which is rewritten whole each time (ConfigFileFormat.h: temporary file, fsync,
// rename). The files are parsed on first access and again only after SetConfigFileToReparse
// found one changed. Every operation holds the module's recursive lock while it uses the parsed
// files. Nothing here throws for a missing or malformed value: reads answer false, writes false.
//
// Every operation that takes a path also takes, first, a root key, which this store ignores.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>
#include <string>
#include <string_view>

// Which file answered a lookup. The numbers, not the read order, rank the files when a value and
// its effective date are found in different ones.
enum DictType : std::int32_t {
    ClientDict = 0,
    RelayDict = 1,
    ServerDict = 2,
    ReportsServerDict = 3, // the reports server and the web UI service both answer 3
    PluginPortalDict = 4,
    NoDict = 99,
};

// The six configuration files, by role. The defaults are the installed paths; tests and tools
// that keep their configuration elsewhere pass their own to UseConfigFiles.
struct ConfigFilePaths {
    std::string client = "/var/opt/ZELClient/zelclient.config";
    std::string relay = "/var/opt/ZELRelay/zelrelay.config";
    std::string pluginPortal = "/var/opt/ZELPellmarch/zelpellmarch.config";
    std::string server = "/var/opt/ZELServer/zelserver.config";
    std::string reportsServer = "/var/opt/ZELDashwellServer/zeldashwell.config";
    std::string webUIService = "/var/opt/ZELVintrel/zelvintrelservice.config";
};

// Points the module at other files and forgets everything parsed so far (the next access
// parses again), DoNotChangeConfigFile included. For tests and for start-up, before other
// threads use the settings.
void UseConfigFiles(const ConfigFilePaths& paths);

// The bytes of a registry path left plain in section names.
const ByteSet& SafeByteSet();
// The section name of a registry path, and the path of a section name.
std::string SectionNameOfPath(const UStringRef<UTF8>& path);

// Why a setting named `name` cannot be kept so that it reads back as itself, "" when it can. A
// setting is the last part of its section's path: a backslash in its name would make the path a
// deeper one, listed as another setting or not at all; and a path is UTF-8 text. Every other
// byte is coded in the section name and comes back as it was.
std::string_view SettingNameProblem(std::string_view name);

// Parses the files when a re-check is pending. The query tools first look for changed files.
void ReparseConfigFile();
// Asks for a re-check at the next access when any file changed since it was parsed.
void SetConfigFileToReparse();
// Whether any of the six files is missing where it was parsed, present where it was missing, or
// another file (modification time, inode or size) than the one parsed.
bool AnyConfigIsNewer();
// The latest modification time of the files as they were last parsed; 0 when none was.
Instant GetLastConfigParsedTime();
// From now on the agent's file is neither seeded from its ".default" copy, nor required, nor
// re-permissioned. Writes still go to it when it is loaded.
void DoNotChangeConfigFile();

// Whether any file holds the section of `path`.
bool RegKeyExists(std::int32_t root, const UStringRef<UTF8>& path);
// Whether the agent's file holds the value `name` under `path` (no lock, no re-check).
bool RegKeyClientExists(const UStringRef<UTF8>& path, const UStringRef<UTF8>& name);
// The same, also returning the value (emptied when absent). Always false in the query tools.
bool RegKeyForComponentExists(const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                              AutoUString<UTF8>& value);
// The first file in read order that holds the value; NoDict when none. Call with the lock held.
DictType GetContainingDictionary(const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                                 bool& found, AutoUString<UTF8>& value);

// Reads a value. The names "value" and "effective date" (any case) are taken as a pair: the one
// asked for is not found when the other lies in a file of lower number (so a date in the agent's
// file hides the values of every other file for that path). `fromClient`, when given and the
// value found, tells whether the agent's file answered.
bool GetRegString(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  AutoUString<UTF8>& value, bool* fromClient = nullptr);
// GetRegString, then the whole text as a decimal numeral of the type; false when absent or not
// such a numeral (a sign in an unsigned value, an overflow).
bool GetRegUint32(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  std::uint32_t& value);
bool GetRegInt64(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                 std::int64_t& value);
bool GetRegUint64(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  std::uint64_t& value);

// Writes a value to the agent's file. False when the file is not loaded, when the value does not
// fit the file's limits (ConfigFileFormat.h), when the file cannot be rewritten, and always in the
// query tools.
bool SetRegString(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  const UStringRef<UTF8>& value);
bool SetRegUint32(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  std::uint32_t value, bool unused = false);
bool SetRegInt64(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                 std::int64_t value);
bool SetRegUint64(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name,
                  std::uint64_t value);

// Removes one value from the agent's file; a section left without values disappears with it.
bool DeleteRegString(std::int32_t root, const UStringRef<UTF8>& path, const UStringRef<UTF8>& name);
// Removes the values of the section of `path` (not those of deeper paths) from the agent's file.
bool DeleteRegSection(std::int32_t root, const UStringRef<UTF8>& path);

// Enumerates the sections of the files (the agent's, the relay's or else the server's, the
// reports server's, the plug-in portal's), each once, in file order. `position` starts at 0 and
// is advanced past the section returned; false when there is none further.
bool GetRegNextSectionName(std::int32_t& position, AutoUString<UTF8>& path);

// Batches every write and deletion to the agent's file into one rewrite, or none. Holds the
// module's lock from its construction to its destruction; meanwhile the writes of this thread
// change the file's values in memory only (reads see them). Commit writes the file once and tells
// whether that worked; without a Commit the destructor drops the changes, so that the file and
// the values read from it stay as they were. Batches do not nest.
class RegWriteBatch {
public:
    RegWriteBatch();
    ~RegWriteBatch();
    RegWriteBatch(const RegWriteBatch&) = delete;
    RegWriteBatch& operator=(const RegWriteBatch&) = delete;

    bool Commit();
};

// Batches deletions from the agent's file into one rewrite. Holds the module's lock from its
// construction to its destruction. Commit writes the file now and tells whether that worked;
// the destructor writes it when deletions are left uncommitted.
class RegStringBulkDeleter {
public:
    RegStringBulkDeleter();
    ~RegStringBulkDeleter();
    RegStringBulkDeleter(const RegStringBulkDeleter&) = delete;
    RegStringBulkDeleter& operator=(const RegStringBulkDeleter&) = delete;

    // Deletes in memory; true when the agent's file is loaded (false in the query tools).
    bool DeleteRegStringBulk(std::int32_t root, const UStringRef<UTF8>& path,
                             const UStringRef<UTF8>& name) const;
    // Writes the deletions made so far; true when there were none or the write succeeded.
    bool Commit() const;

private:
    mutable bool pending_ = false;
};
