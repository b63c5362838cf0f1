// The relevance "user" and its name, terminal and user id.
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/system/UserEntries.h"
#include "relevance/types/core/Integer.h"

namespace {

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

const Type<qorb_user, FingerprintingChoice::notFingerprinted> userType;
const Prop name("name", "names", &name_of_user, pure);
const Prop tty("tty", "ttys", &tty_of_user, pure);
const Prop id("id", "ids", &uid_of_user, pure);
const Prop userId("user id", "user ids", &uid_of_user, pure);

} // namespace
