// UnixPlatform's login accounting: the records of the login accounting file (utmpx), read whole,
// the run-level record, the test whether a login's process still runs, and the folder that holds
// the X servers' sockets. The accounting file is _PATH_UTMPX below the platform root, so a test
// that names a fixture root writes its own records there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace UnixPlatform {

// One accounting record; texts are the record's bytes up to their first NUL (user and line at
// most 32 bytes, the inittab id 4, the host 256).
struct LoginRecord {
    std::string user;
    std::string id;
    std::string line;
    std::string host;
    std::int32_t pid = 0;
    std::int16_t type = 0;
    // Seconds since 1970 at which the record was written.
    std::int64_t time = 0;
};

// The record type of a user's login.
inline constexpr std::int16_t userProcessRecord = 7;
// The record type of a run-level change.
inline constexpr std::int16_t runLevelRecord = 1;

// The path of the accounting file: _PATH_UTMPX below the platform root.
std::string LoginRecordsPath();

// Every record of the accounting file, in file order; none when it cannot be read.
std::vector<LoginRecord> ReadLoginRecords();

// The first run-level record, with its line in the form "run-level " and the level character.
// Linux keeps the level in the low byte of the record's process id and writes "~" as the line:
// such a record is given that line. A record whose line already starts "run-level " keeps it.
// Nothing when there is no run-level record.
std::optional<LoginRecord> ReadRunLevelRecord();

// Whether the process of a login still exists (signal 0 reaches it, or it exists but may not be
// signalled).
bool LoginProcessExists(std::int32_t pid);

// The folder of the X servers' sockets below the platform root ("/tmp/.X11-unix").
std::string XSocketFolder();

} // namespace UnixPlatform
