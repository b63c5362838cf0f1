// The console user and the session list. The console user is looked up in the login records by
// the main thread only and cached under `accessLock`; the session list is refreshed from several
// threads, so every use of it holds one lock.
//
// Which login owns the console: on the target system its line is "console", or "vt/7" with the
// inittab id ":0". Linux display managers record a graphical login with the display as its line
// (":0") or with a "tty" line and the display as its host; those count as console logins too.
#include "relevance/inspectors/sessions/SessionInfo.h"

#include "foundation/io/platformhelpers/AccessLock.h"
#include "platform/logins/UnixLoginRecords.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/solaris/readers/ProcessEnvReaders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

constexpr std::size_t kNameField = 32;

AccessLock accessLock;
char cachedUser[36] = {};
long cachedPid = -1;

std::mutex sessionListMutex;
std::list<SessionInfo> msSessionList;
bool msInitialized = false;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

struct Match {
    bool given = false;
    std::string host;
    std::string user;
    std::string line;
};

Match ParseMatch(const char* match) {
    Match parsed;
    if (match == nullptr) return parsed;
    const std::string_view text(match);
    const std::size_t first = text.find(';');
    if (first == std::string_view::npos) return parsed;
    parsed.given = true;
    parsed.host = text.substr(0, first);
    const std::string_view rest = text.substr(first + 1);
    const std::size_t second = rest.find(';');
    parsed.user = rest.substr(0, second);
    if (second != std::string_view::npos) parsed.line = rest.substr(second + 1);
    return parsed;
}

bool IsConsoleLogin(const UnixPlatform::LoginRecord& record) {
    if (record.line == "console") return true;
    if (record.line == "vt/7" && record.id == ":0") return true;
    if (StartsWith(record.line, ":0")) return true;
    return StartsWith(record.line, "tty") && StartsWith(record.host, ":0");
}

bool Qualifies(const UnixPlatform::LoginRecord& record, const Match& match) {
    if (!match.given) return IsConsoleLogin(record);
    return StartsWith(record.host, match.host) && StartsWith(record.user, match.user) &&
           StartsWith(record.line, match.line);
}

void CopyField(const std::string& field, char* out) {
    const std::size_t n = std::min(field.size(), kNameField);
    std::memcpy(out, field.data(), n);
    out[n] = '\0';
}

} // namespace

bool GetXServerActive() {
    std::error_code error;
    for (std::filesystem::directory_iterator it(UnixPlatform::XSocketFolder(), error), end;
         !error && it != end; it.increment(error))
        if (StartsWith(it->path().filename().native(), "X0")) return true;
    return false;
}

bool GetLocalUserOnConsole(char* user, std::size_t userSize, char* line, std::size_t lineSize,
                           long& pid, const char* match) {
    if (match == nullptr && !GetXServerActive()) return false;
    if (user == nullptr || userSize < kNameField + 1) return false;
    if (line != nullptr && lineSize < kNameField + 1) return false;
    const Match parsed = ParseMatch(match);
    for (const UnixPlatform::LoginRecord& record : UnixPlatform::ReadLoginRecords()) {
        if (record.type != UnixPlatform::userProcessRecord || !Qualifies(record, parsed)) continue;
        if (!UnixPlatform::LoginProcessExists(record.pid)) continue;
        CopyField(record.user, user);
        if (line != nullptr) CopyField(record.line, line);
        pid = record.pid;
        return true;
    }
    return false;
}

void UpdateLocalUserOnConsoleFromMainThread(const char* match) {
    char user[kNameField + 1] = {};
    long pid = -1;
    if (!GetLocalUserOnConsole(user, sizeof user, nullptr, 0, pid, match)) {
        user[0] = '\0';
        pid = -1;
    }
    // Only this thread writes the cache, so it reads it without the lock.
    if (pid == cachedPid && std::strcmp(user, cachedUser) == 0) return;
    const AccessLocker locker(accessLock);
    std::memcpy(cachedUser, user, sizeof user);
    cachedPid = pid;
}

bool GetLocalUserOnConsoleFromMainThread(char* user, std::size_t size, long& pid) {
    if (user == nullptr) return false;
    const AccessLocker locker(accessLock);
    const std::size_t length = std::strlen(cachedUser);
    if (length >= size) return false;
    std::memcpy(user, cachedUser, length + 1);
    pid = cachedPid;
    return true;
}

bool SessionInfo::Initialize() {
    const std::lock_guard<std::mutex> lock(sessionListMutex);
    msInitialized = UnixPlatform::InitSessionInfo();
    return true;
}

void SessionInfo::Shutdown() {
    const std::lock_guard<std::mutex> lock(sessionListMutex);
    if (msInitialized) UnixPlatform::ShutdownSessionInfo();
    msInitialized = false;
}

bool SessionInfo::RefreshList() {
    std::list<SessionInfo> current = UnixPlatform::GetLoggedOnSessions();
    const std::lock_guard<std::mutex> lock(sessionListMutex);
    bool changed = current.size() != msSessionList.size();
    for (auto a = current.begin(), b = msSessionList.begin(); !changed && a != current.end();
         ++a, ++b)
        changed = a->sessionId_ != b->sessionId_ || a->console_ != b->console_;
    if (changed) msSessionList.swap(current);
    return changed;
}

void SessionInfo::GetLoginCounts(unsigned& local, unsigned& remote) {
    const std::lock_guard<std::mutex> lock(sessionListMutex);
    local = remote = 0;
    for (const SessionInfo& session : msSessionList)
        ++(session.console_ ? local : remote);
}

std::list<SessionInfo> SessionInfo::GetList() {
    const std::lock_guard<std::mutex> lock(sessionListMutex);
    return msSessionList;
}

namespace UnixPlatform {

std::list<SessionInfo> GetLoggedOnSessions() {
    char user[256] = {};
    long pid = -2;
    std::list<SessionInfo> sessions;
    if (GetLocalUserOnConsoleFromMainThread(user, sizeof user, pid) && user[0] != '\0')
        sessions.emplace_back(LocalTextAsUTF8(user, std::strlen(user)), pid, true);
    return sessions;
}

bool DetermineIfConsoleSession(long sessionId) {
    for (const SessionInfo& session : GetLoggedOnSessions())
        if (session.SessionId() == sessionId) return true;
    return false;
}

bool IsConsoleSession(long sessionId) {
    return DetermineIfConsoleSession(sessionId);
}

bool InitSessionInfo() {
    return true;
}

void ShutdownSessionInfo() {}

} // namespace UnixPlatform

std::string UserIdToName(std::int64_t uid) {
    if (uid < 0 || uid > UINT32_MAX) throw NoSuchObject();
    static const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) throw NoSuchObject();
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.get(), static_cast<std::size_t>(size),
                     &found) != 0 ||
        found == nullptr || found->pw_name == nullptr)
        throw NoSuchObject();
    return LocalTextAsUTF8(found->pw_name, std::strlen(found->pw_name));
}
