// GetDnsDomainName: gethostname, then the host lookup for the official name.
#include "agent/net/DnsDomainName.h"

#include "foundation/io/net/HostAddressResolver.h"

#include <netdb.h>
#include <unistd.h>

#include <cstring>

bool GetDnsDomainName(char** result, char* (*allocate)(unsigned long), bool) {
    if (result == nullptr || allocate == nullptr) return false;
    try {
        char hostName[1024] = {};
        if (gethostname(hostName, sizeof hostName - 1) != 0) return false;
        hostName[sizeof hostName - 1] = '\0';
        hostent entry{};
        SizedAutoArray<char> buffer;
        const hostent* found = MultiPlatformGetHostByName(hostName, entry, buffer);
        if (found == nullptr || found->h_name == nullptr) return false;
        const std::size_t length = std::strlen(found->h_name);
        char* copy = allocate(static_cast<unsigned long>(length + 1));
        if (copy == nullptr) return false;
        std::memcpy(copy, found->h_name, length + 1);
        *result = copy;
        return true;
    } catch (...) {
        return false;
    }
}
