// The relevance "logged on user": a login's terminal, its session (user name, process id,
// whether it is the console session) and whether it is remote; and the logins that "logged on
// users" lists.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/inspectors/sessions/SessionInfo.h"

#include <vector>

class logged_on_user {
public:
    static constexpr const char* inspectorTypeName = "logged on user";

    // A login record's user: the console flag comes from the session list.
    logged_on_user(const std::string& name, const std::string& tty, long pid, bool remote);
    // A session's user: the terminal of its name's first login (NoSuchObject without one); remote
    // unless it is the console session.
    explicit logged_on_user(const SessionInfo& session);

    inspector_string tty;
    SessionInfo session;
    bool remote;
};

// Same terminal, session id and user name.
bool operator==(const logged_on_user& a, const logged_on_user& b);

// One per user login record, in record order; remote unless the host starts ":0".
std::vector<logged_on_user> GetLoggedOnUsers();
