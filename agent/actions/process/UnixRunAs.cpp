// UnixRunAs: the user lookups of a user-switching launch.
#include "agent/actions/process/UnixRunAs.h"

#include "foundation/io/platformhelpers/UnixPasswdDB.h"
#include "relevance/inspectors/sessions/SessionInfo.h"

#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t cRunAsConsoleNameSize = 256;

} // namespace

UnixRunAs::~UnixRunAs() {
    ReleaseUser();
}

void UnixRunAs::ReleaseUser() {
    std::free(user);
    user = nullptr;
}

bool UnixRunAs::Setup(Overrides::ValueEnum runAsMode, Overrides::ValueEnum completionValue,
                      std::string_view userName) {
    ReleaseUser();
    mode = runAsMode;
    completion = completionValue;
    lookupResult = 0;
    const std::string name(userName);
    // A name with a NUL would be looked up as the name before it; an empty one matches nobody.
    if (name.empty() || name.find('\0') != std::string::npos) {
        lookupResult = -1;
        return false;
    }
    passwd* found = nullptr;
    lookupResult = UNIXPasswdDB::lookupPW(name.c_str(), &found);
    if (lookupResult == 0 && found == nullptr) lookupResult = 12;
    if (lookupResult != 0) {
        std::free(found);
        return false;
    }
    user = found;
    return true;
}

bool UnixRunAs::setupAsLocalUser(Overrides::ValueEnum completionValue, std::string_view userName) {
    return Setup(Overrides::runasLocalUser, completionValue, userName);
}

bool UnixRunAs::setupAsCurrentUser(Overrides::ValueEnum completionValue) {
    char consoleUser[cRunAsConsoleNameSize] = {};
    long consoleProcess = -1;
    if (!GetLocalUserOnConsoleFromMainThread(consoleUser, sizeof consoleUser, consoleProcess))
        consoleUser[0] = '\0';
    return Setup(Overrides::runasCurrentUser, completionValue, consoleUser);
}

void UnixRunAs::Seize(UnixRunAs& other) {
    if (&other == this) return;
    ReleaseUser();
    mode = other.mode;
    completion = other.completion;
    lookupResult = other.lookupResult;
    user = other.user;
    other.user = nullptr;
}
