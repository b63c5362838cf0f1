// The reentrant host-by-name lookup of this platform, behind one small call.
#pragma once

#include <netdb.h>

#include <cstddef>

namespace UnixPlatform {

// The outcome of one reentrant lookup.
enum class HostLookupResult {
    Found,
    NotFound,      // the name does not resolve (or the lookup failed)
    BufferTooSmall // `buffer` cannot hold the answer; a larger one may succeed
};

// Looks `name` up with gethostbyname_r, keeping the answer's strings and lists in `buffer`.
// On Found, `result` describes the host and stays valid as long as the buffer.
HostLookupResult GetHostByNameReentrant(const char* name, hostent& result, char* buffer,
                                        std::size_t size);

} // namespace UnixPlatform
