// The platform root from the environment, and platform paths joined below it.
#include "platform/root/UnixPlatformRoot.h"

#include <cstdlib>

namespace UnixPlatform {

std::string PlatformRoot() {
    const char* root = std::getenv(platformRootVariable);
    if (root == nullptr || *root == '\0') return "/";
    return root;
}

std::string PlatformPath(std::string_view path) {
    std::string joined = PlatformRoot();
    while (!joined.empty() && joined.back() == '/')
        joined.pop_back();
    if (path.empty() || path.front() != '/') joined += '/';
    joined += path;
    return joined;
}

} // namespace UnixPlatform
