// The system's names as the kernel reports them: the uname record, and sysinfo for the texts it
// answers. On this platform sysinfo answers the RPC domain name (from getdomainname; the kernel's
// "(none)" is an unset domain, the empty text) and fails with -1 for every other command, so
// callers that ask for the instruction-set architecture fall back to the uname machine text.
#pragma once

#include <sys/utsname.h>

namespace UnixPlatform {

// The sysinfo commands callers use.
inline constexpr int systemInfoArchitecture = 6;
inline constexpr int systemInfoRpcDomain = 9;
inline constexpr int systemInfoArchitecture64 = 517;

// uname's contract: 0 and the record filled, or -1.
int SystemUname(struct utsname* names);
// sysinfo's contract: the text's length with its NUL on success (the text cut to count - 1 bytes
// and NUL-terminated when count > 0), -1 on failure.
long SystemInfo(int command, char* buffer, long count);

// Replaces uname for the lifetime of the object (tests only; not thread-safe).
class ScopedUnameForTesting {
public:
    using Call = int (*)(struct utsname*);
    explicit ScopedUnameForTesting(Call call);
    ~ScopedUnameForTesting();
    ScopedUnameForTesting(const ScopedUnameForTesting&) = delete;
    ScopedUnameForTesting& operator=(const ScopedUnameForTesting&) = delete;

private:
    Call previous;
};

} // namespace UnixPlatform
