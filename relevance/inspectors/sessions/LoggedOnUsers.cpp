// "logged on users": the console session first, then every other user login of the login
// records; "current user": the console user's session, when an X server runs. The query tools
// never refresh the cached console user, so there the list holds the records only and "current
// user" has no value.
#include "relevance/inspectors/sessions/LoggedOnUsers.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/solaris/readers/ProcessEnvReaders.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/inspectors/system/UserEntries.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstring>
#include <list>

logged_on_user::logged_on_user(const std::string& name, const std::string& tty, long pid,
                               bool remote)
    : tty(UTF8String(tty)), session(name, pid, UnixPlatform::DetermineIfConsoleSession(pid)),
      remote(remote) {}

logged_on_user::logged_on_user(const SessionInfo& s)
    : tty(named_user(UTF8String(s.GetUIUserName())).tty), session(s), remote(!s.IsConsole()) {}

bool operator==(const logged_on_user& a, const logged_on_user& b) {
    return UTF8Bytes(a.tty) == UTF8Bytes(b.tty) && a.session.SessionId() == b.session.SessionId() &&
           a.session.GetUIUserName() == b.session.GetUIUserName();
}

std::vector<logged_on_user> GetLoggedOnUsers() {
    UserEntries entries;
    entries.Load();
    std::vector<logged_on_user> users;
    for (int i = 0; i < entries.Count(); ++i) {
        if (!entries.IsUserType(i)) continue;
        const bool local = entries.GetHost(i).compare(0, 2, ":0") == 0;
        users.emplace_back(entries.GetName(i), entries.GetTty(i),
                           static_cast<long>(entries.GetPid(i)), !local);
    }
    return users;
}

namespace {

class LoggedOnUsers {
public:
    logged_on_user First() {
        users_ = GetLoggedOnUsers();
        nextUser_ = 0;
        SessionInfo::Initialize();
        SessionInfo::RefreshList();
        sessions_ = SessionInfo::GetList();
        nextSession_ = sessions_.begin();
        if (sessions_.empty() && users_.empty()) throw NoSuchObject();
        return Next();
    }
    logged_on_user Next() {
        while (nextSession_ != sessions_.end()) {
            const logged_on_user user(*nextSession_++);
            for (auto it = users_.begin(); it != users_.end(); ++it)
                if (*it == user) {
                    users_.erase(it);
                    break;
                }
            return user;
        }
        if (nextUser_ >= users_.size()) throw NoSuchObject();
        return users_[nextUser_++];
    }

private:
    std::list<SessionInfo> sessions_;
    std::list<SessionInfo>::const_iterator nextSession_;
    std::vector<logged_on_user> users_;
    std::size_t nextUser_ = 0;
};

boolean Active(Of, const logged_on_user&) {
    return boolean(true);
}

boolean Remote(Of, const logged_on_user& user) {
    return boolean(user.remote);
}

qorb_user MakeThisAUser(Of, const logged_on_user& user) {
    return named_user(UTF8String(user.session.GetUIUserName()));
}

integer LoggedOnUserProcessID(Of, const logged_on_user& user) {
    if (user.session.SessionId() < 0) throw NoSuchObject();
    return integer(user.session.SessionId());
}

inspector_string LoggedOnUserName(Of, const logged_on_user& user) {
    return UTF8String(user.session.GetUIUserName());
}

inspector_string LoggedOnUserTTY(Of, const logged_on_user& user) {
    return user.tty;
}

logged_on_user CurrentUser() {
    char user[33] = {};
    char line[33] = {};
    long pid = -1;
    if (!GetLocalUserOnConsole(user, sizeof user, line, sizeof line, pid) || user[0] == '\0')
        throw NoSuchObject();
    const std::string name = LocalTextAsUTF8(user, std::strlen(user));
    SessionInfo::Initialize();
    SessionInfo::RefreshList();
    for (const SessionInfo& session : SessionInfo::GetList())
        if (session.GetUIUserName() == name) return logged_on_user(session);
    throw NoSuchObject();
}

const Type<logged_on_user, FingerprintingChoice::notFingerprinted> loggedOnUserType;
const IteratedPropertyOfWorld<LoggedOnUsers, logged_on_user>
    loggedOnUsers("logged on user", "logged on users", &LoggedOnUsers::First, &LoggedOnUsers::Next);
const Prop active("active", "actives", &Active);
const Prop remote("remote", "remotes", &Remote);
const Prop user("user", "users", &MakeThisAUser);
const Prop processId("process id", "process ids", &LoggedOnUserProcessID);
const Prop name("name", "names", &LoggedOnUserName);
const Prop tty("tty", "ttys", &LoggedOnUserTTY, DependsOnlyOnParameters);
const Prop currentUser("current user", "current users", &CurrentUser);

} // namespace
