// UnixRunAs: as whom a program of an action command runs (the agent's own user, the user of the
// console session, or a named local user) and whether the agent waits for its process or for
// the whole session it leads. The user's record is looked up once, before anything is started,
// so that a missing user fails the command before a fork.
#pragma once

#include "agent/actions/process/Overrides.h"

#include <pwd.h>

#include <cstdint>
#include <string_view>

class UnixRunAs {
public:
    UnixRunAs() = default;
    // Releases the user record.
    ~UnixRunAs();
    UnixRunAs(const UnixRunAs&) = delete;
    UnixRunAs& operator=(const UnixRunAs&) = delete;

    // Back to the start (releasing the record), mode "localuser", the given completion, and the
    // lookup of `userName` (local 8-bit text). True when the user was found.
    bool setupAsLocalUser(Overrides::ValueEnum completion, std::string_view userName);
    // The same with mode "currentuser" for the user of the console session; with nobody at the
    // console the empty name is looked up, which fails.
    bool setupAsCurrentUser(Overrides::ValueEnum completion);
    // Takes over `other`'s fields; `other` keeps no user record.
    void Seize(UnixRunAs& other);

    Overrides::ValueEnum mode = Overrides::runasAgent;
    Overrides::ValueEnum completion = Overrides::completionNone;
    // 0 when the user was found, else the lookup's result.
    std::int32_t lookupResult = 0;
    // Allocated by the lookup, released with free; null for "agent".
    passwd* user = nullptr;

private:
    bool Setup(Overrides::ValueEnum runAsMode, Overrides::ValueEnum completionValue,
               std::string_view userName);
    void ReleaseUser();
};
