// Who is logged on and which login owns the graphical console: the console user found in the
// login records (and cached by the main thread for every other thread), the session list that
// the user-interface manager starts its programs for, and the user name of a user id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <utility>

// Whether an X server runs: "/tmp/.X11-unix" holds a name starting "X0".
bool GetXServerActive();

// Finds the console user in the login records. `user` (at least 33 bytes) receives the name,
// `line` (when given, at least 33 bytes) the line, `pid` the login's process id. `match`, when it
// holds a ";", is "host;user;line": the first live user login whose host, name and line start
// with the parts wins. Without one, a live login on the console wins, and only while an X server
// runs (when `match` is null). False when nothing qualifies or a buffer is too small.
bool GetLocalUserOnConsole(char* user, std::size_t userSize, char* line, std::size_t lineSize,
                           long& pid, const char* match = nullptr);

// Main thread only: finds the console user again and caches it (empty name and -1 when none).
void UpdateLocalUserOnConsoleFromMainThread(const char* match = nullptr);
// Any thread: the cached console user; false for a null buffer or one not longer than the name.
bool GetLocalUserOnConsoleFromMainThread(char* user, std::size_t size, long& pid);

// One login session: the user's name (UTF-8), the process id of the login, and whether it is the
// console session.
class SessionInfo {
public:
    SessionInfo(std::string userName, long sessionId, bool console)
        : userName_(std::move(userName)), sessionId_(sessionId), console_(console) {}

    const std::string& GetUIUserName() const { return userName_; }
    long SessionId() const { return sessionId_; }
    bool IsConsole() const { return console_; }

    static bool Initialize();
    static void Shutdown();
    // Takes the current sessions; true when they differ from the stored list in length, or in
    // any session id or console flag (names are not compared).
    static bool RefreshList();
    // The stored sessions that are console sessions (local) and the others (remote).
    static void GetLoginCounts(unsigned& local, unsigned& remote);
    // A copy of the stored list.
    static std::list<SessionInfo> GetList();

private:
    std::string userName_;
    long sessionId_;
    bool console_;
};

namespace UnixPlatform {

// The cached console user as a session list of one, or empty.
std::list<SessionInfo> GetLoggedOnSessions();
bool DetermineIfConsoleSession(long sessionId);
bool IsConsoleSession(long sessionId);
bool InitSessionInfo();
void ShutdownSessionInfo();

} // namespace UnixPlatform

// The user name of a user id (UTF-8); NoSuchObject for a negative or unknown id.
std::string UserIdToName(std::int64_t uid);
