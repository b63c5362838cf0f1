// gethostbyname_r in its GNU form: the status comes back as the return value, the answer through
// a pointer that is null when the name was not found.
#include "foundation/io/net/UnixHostByName.h"

#include <cerrno>

namespace UnixPlatform {

HostLookupResult GetHostByNameReentrant(const char* name, hostent& result, char* buffer,
                                        std::size_t size) {
    hostent* answer = nullptr;
    int lookupError = 0;
    const int status = gethostbyname_r(name, &result, buffer, size, &answer, &lookupError);
    if (status == ERANGE) return HostLookupResult::BufferTooSmall;
    return status == 0 && answer ? HostLookupResult::Found : HostLookupResult::NotFound;
}

} // namespace UnixPlatform
