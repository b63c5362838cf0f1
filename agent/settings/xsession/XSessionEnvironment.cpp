// The X session search. The environment of a process is taken as the bytes of its environment
// file: the values go back into the environment of a program started for the user, so a path
// that is not valid in the local encoding must keep its bytes.
#include "agent/settings/xsession/XSessionEnvironment.h"

#include "foundation/io/system/UnixProcFileSystem.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

namespace {

XSessionUserLookup userLookup = nullptr;

// The most characters read from one environment file, as the environment readers of the
// inspectors allow.
constexpr std::uint32_t cEnvironmentCharacterLimit = 0x40000;
constexpr std::size_t cPasswordBufferSize = 1024;

struct XSessionValues {
    std::string& xauthority;
    std::string& localHostName;
    std::string& display;
    bool xauthorityFound = false;
    bool localHostNameFound = false;
    bool displayFound = false;

    bool AllFound() const { return xauthorityFound && localHostNameFound && displayFound; }
};

// A pid as the process file system's readers take it; false when it cannot be one.
bool AsProcessId(long pid, std::uint32_t& out) {
    if (pid <= 0 || static_cast<unsigned long>(pid) > std::numeric_limits<std::uint32_t>::max())
        return false;
    out = static_cast<std::uint32_t>(pid);
    return true;
}

// The process id that a folder name spells, or 0 when it is not all decimal digits.
long ProcessIdOfName(const char* name) {
    long value = 0;
    if (*name == '\0') return 0;
    for (const char* at = name; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9') return 0;
        if (value > (std::numeric_limits<long>::max() - (*at - '0')) / 10) return 0;
        value = value * 10 + (*at - '0');
    }
    return value;
}

// Takes one environment entry into the variable it names, unless that one has been found already
// (in this process or an earlier one).
void TakeVariable(const std::string& entry, XSessionValues& values) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) return;
    const std::string_view name(entry.data(), equals);
    std::string value = entry.substr(equals + 1);
    if (name == "XAUTHORITY" && !values.xauthorityFound) {
        values.xauthority = std::move(value);
        values.xauthorityFound = true;
    } else if (name == "XAUTHLOCALHOSTNAME" && !values.localHostNameFound) {
        values.localHostName = std::move(value);
        values.localHostNameFound = true;
    } else if (name == "DISPLAY" && !values.displayFound) {
        if (!value.empty() && value.front() == '=') value.erase(0, 1);
        values.display = std::move(value);
        values.displayFound = true;
    }
}

// Reads the process's environment into the values not found yet; an unreadable or oversized
// environment file is skipped. True when XAUTHORITY has been found.
bool GetXAuthEnvVarsFromProcess(long pid, XSessionValues& values) {
    std::uint32_t id = 0;
    if (!AsProcessId(pid, id)) return values.xauthorityFound;
    const UnixPlatform::ProcessStrings read = UnixPlatform::ReadProcessStrings(
        id, "environ", std::numeric_limits<std::uint32_t>::max(), cEnvironmentCharacterLimit);
    if (read.status != UnixPlatform::ProcessFileStatus::ok || read.truncated)
        return values.xauthorityFound;
    for (const std::string& entry : read.strings) {
        if (values.AllFound()) break;
        TakeVariable(entry, values);
    }
    return values.xauthorityFound;
}

void AddDefaultVars(const passwd* user, XSessionValues& values) {
    if (!values.xauthorityFound) {
        std::string path;
        if (user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] != '\0') {
            path = user->pw_dir;
            if (path.back() != '/') path += '/';
        }
        values.xauthority = path + ".Xauthority";
    }
    if (!values.localHostNameFound) values.localHostName = "localhost";
    if (!values.displayFound) values.display = ":0.0";
}

bool BelongsToUser(const passwd* user, unsigned uid) {
    return user == nullptr || uid == static_cast<unsigned>(user->pw_uid);
}

void Search(long pid, const passwd* user, XSessionValues& values) {
    long parent = 0;
    unsigned uid = 0;
    if (user == nullptr || (GetParentPidAndUid(pid, parent, uid) && BelongsToUser(user, uid))) {
        if (GetXAuthEnvVarsFromProcess(pid, values)) return;
    }
    std::list<long> processes;
    if (BuildSortedProcessList(processes)) return;
    const auto start = std::find(processes.begin(), processes.end(), pid);
    if (start == processes.end()) return;
    std::set<long> known{pid};
    auto at = std::next(start);
    for (;; ++at) {
        if (at == processes.end()) at = processes.begin();
        if (at == start) return;
        if (!GetParentPidAndUid(*at, parent, uid) || known.count(parent) == 0) continue;
        known.insert(*at);
        if (BelongsToUser(user, uid) && GetXAuthEnvVarsFromProcess(*at, values)) return;
    }
}

} // namespace

bool BuildSortedProcessList(std::list<long>& processes) {
    processes.clear();
    const std::string root = UnixPlatform::ProcFileSystemRoot();
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(root.c_str()), &::closedir);
    if (!folder) return true;
    while (const dirent* entry = ::readdir(folder.get())) {
        const long pid = ProcessIdOfName(entry->d_name);
        if (pid != 0) processes.push_back(pid);
    }
    processes.sort();
    return processes.empty();
}

bool GetParentPidAndUid(long pid, long& parentPid, unsigned& uid) {
    std::uint32_t id = 0;
    if (!AsProcessId(pid, id)) return false;
    const std::optional<UnixPlatform::ProcessStatusRecord> record =
        UnixPlatform::ReadProcessStatus(id);
    if (!record || record->parent < 0 || record->user < 0) return false;
    parentPid = static_cast<long>(record->parent);
    uid = static_cast<unsigned>(record->user);
    return true;
}

void SetXSessionUserLookup(XSessionUserLookup lookup) {
    userLookup = lookup;
}

void GetXAuthEnvVars(long pid, const passwd* user, std::string& xauthority,
                     std::string& localHostName, std::string& display) {
    XSessionValues values{xauthority, localHostName, display};
    Search(pid, user, values);
    AddDefaultVars(user, values);
}

void GetXAuthEnvVars(long pid, const char* userName, std::string& xauthority,
                     std::string& localHostName, std::string& display) {
    if (userName == nullptr || userName[0] == '\0') {
        GetXAuthEnvVars(pid, static_cast<const passwd*>(nullptr), xauthority, localHostName,
                        display);
        return;
    }
    passwd record{};
    passwd* found = nullptr;
    char buffer[cPasswordBufferSize];
    const XSessionUserLookup lookup = userLookup != nullptr ? userLookup : &::getpwnam_r;
    if (lookup(userName, &record, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
        // Without the user there is no telling whose environment is whose: read none.
        XSessionValues values{xauthority, localHostName, display};
        AddDefaultVars(nullptr, values);
        return;
    }
    GetXAuthEnvVars(pid, found, xauthority, localHostName, display);
}
