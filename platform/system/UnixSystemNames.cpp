// uname through a replaceable call; sysinfo from what this kernel offers.
#include "platform/system/UnixSystemNames.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace UnixPlatform {

namespace {

ScopedUnameForTesting::Call& UnameCall() {
    static ScopedUnameForTesting::Call call = &::uname;
    return call;
}

} // namespace

int SystemUname(struct utsname* names) {
    return UnameCall()(names);
}

long SystemInfo(int command, char* buffer, long count) {
    if (command != systemInfoRpcDomain) return -1;
    char domain[1024] = {};
    if (::getdomainname(domain, sizeof domain - 1) != 0) return -1;
    std::string text(domain, ::strnlen(domain, sizeof domain));
    if (text == "(none)") text.clear();
    if (buffer != nullptr && count > 0) {
        const std::size_t kept = std::min(text.size(), static_cast<std::size_t>(count - 1));
        std::memcpy(buffer, text.data(), kept);
        buffer[kept] = '\0';
    }
    return static_cast<long>(text.size() + 1);
}

ScopedUnameForTesting::ScopedUnameForTesting(Call call) : previous(UnameCall()) {
    UnameCall() = call;
}

ScopedUnameForTesting::~ScopedUnameForTesting() {
    UnameCall() = previous;
}

} // namespace UnixPlatform
