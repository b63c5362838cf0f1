// The relevance "user" and its name, terminal and user id; the users of the current logins, and
// "pending login".
#include "foundation/core/bytes/Ascii.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/inspectors/system/UserEntries.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

namespace {

// The logins of the records in order, each a user when its name is known to the password
// database; with a wanted name, only the logins of that name ignoring the case of ASCII letters.
class LoginUserWalk {
public:
    void Restart() {
        entries_.Load();
        next_ = 0;
    }
    qorb_user Next(const std::string* wanted) {
        while (next_ < entries_.Count()) {
            const int i = next_++;
            if (!entries_.IsUserType(i)) continue;
            const std::string name = entries_.GetName(i);
            if (wanted != nullptr && !Ascii::EqualIgnoringCase(ConstData(name), ConstData(*wanted)))
                continue;
            try {
                const std::int64_t uid = IdFromUserName(name);
                return qorb_user(UTF8String(name), UTF8String(entries_.GetTty(i)), uid);
            } catch (const NoSuchObject&) {
            }
        }
        throw NoSuchObject();
    }

private:
    UserEntries entries_;
    int next_ = 0;
};

class user_iterator {
public:
    qorb_user First() {
        walk_.Restart();
        return Next();
    }
    qorb_user Next() { return walk_.Next(nullptr); }

private:
    LoginUserWalk walk_;
};

class nameduser_iterator {
public:
    qorb_user First(const inspector_string& name) {
        walk_.Restart();
        return Next(name);
    }
    qorb_user Next(const inspector_string& name) {
        const std::string wanted = UTF8Bytes(name);
        return walk_.Next(&wanted);
    }

private:
    LoginUserWalk walk_;
};

boolean PendingLogin_of_world() {
    return boolean(false);
}

inspector_string name_of_user(Of, const qorb_user& user) {
    return user.name;
}

inspector_string tty_of_user(Of, const qorb_user& user) {
    if (user.tty.begin() == user.tty.End()) throw NoSuchObject();
    return user.tty;
}

integer uid_of_user(Of, const qorb_user& user) {
    return integer(user.uid);
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Prop pendingLogin("pending login", "pending logins", &PendingLogin_of_world);
const Type<qorb_user, FingerprintingChoice::notFingerprinted> userType;
const IteratedPropertyOfWorld<user_iterator, qorb_user>
    users("user", "users", &user_iterator::First, &user_iterator::Next);
const IteratedPropertyByIndexOfWorld<nameduser_iterator, qorb_user, inspector_string>
    namedUsers("user", "users", &nameduser_iterator::First, &nameduser_iterator::Next);
const Prop name("name", "names", &name_of_user, pure);
const Prop tty("tty", "ttys", &tty_of_user, pure);
const Prop id("id", "ids", &uid_of_user, pure);
const Prop userId("user id", "user ids", &uid_of_user, pure);

} // namespace
