// The relevance "local user": one "user" per account of the password file, with the terminal of
// its latest current login when it has one.
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/inspectors/sessions/LocalUsers.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/inspectors/system/UserEntries.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Every local user in database order; the terminal is that of the last login record of the
// same name, byte for byte.
std::vector<qorb_user> PreparedLocalUsers() {
    UserEntries entries;
    entries.Load();
    std::vector<qorb_user> prepared;
    for (const LocalUser& local : GetLocalUserList()) {
        std::string tty;
        for (int i = 0; i < entries.Count(); ++i)
            if (entries.IsUserType(i) && entries.GetName(i) == local.name) tty = entries.GetTty(i);
        prepared.emplace_back(UTF8String(local.name), UTF8String(tty), local.uid);
    }
    return prepared;
}

class LocalUserIterWrapper {
public:
    qorb_user First() {
        position_ = 0;
        prepared_ = PreparedLocalUsers();
        return Next();
    }
    qorb_user Next() {
        if (position_ >= prepared_.size()) throw NoSuchObject();
        return prepared_[position_++];
    }

private:
    std::vector<qorb_user> prepared_;
    std::size_t position_ = 0;
};

class NamedLocalUserIterWrapper {
public:
    qorb_user First(const inspector_string& name) {
        position_ = 0;
        prepared_ = PreparedLocalUsers();
        return Next(name);
    }
    qorb_user Next(const inspector_string& name) {
        const std::string wanted = UTF8Bytes(name);
        while (position_ < prepared_.size()) {
            const qorb_user& user = prepared_[position_++];
            if (UTF8Bytes(user.name) == wanted) return user;
        }
        throw NoSuchObject();
    }

private:
    std::vector<qorb_user> prepared_;
    std::size_t position_ = 0;
};

const IteratedPropertyOfWorld<LocalUserIterWrapper, qorb_user>
    localUsers("local user", "local users", &LocalUserIterWrapper::First,
               &LocalUserIterWrapper::Next);
const IteratedPropertyByIndexOfWorld<NamedLocalUserIterWrapper, qorb_user, inspector_string>
    namedLocalUsers("local user", "local users", &NamedLocalUserIterWrapper::First,
                    &NamedLocalUserIterWrapper::Next);

} // namespace
