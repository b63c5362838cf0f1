// The readability check, made with poll so that descriptors of any number can be watched.
#include "tools/query/context/DescriptorReadiness.h"

#include <cerrno>
#include <limits>
#include <poll.h>

DescriptorReadiness checkDescriptorReadyForRead(int fd, std::uint32_t timeoutMs) {
    if (fd < 0) return DescriptorReadiness::CheckFailed;
    const int timeout = timeoutMs > static_cast<std::uint32_t>(std::numeric_limits<int>::max())
                            ? std::numeric_limits<int>::max()
                            : static_cast<int>(timeoutMs);
    pollfd watched{};
    watched.fd = fd;
    watched.events = POLLIN;
    int ready = 0;
    do {
        watched.revents = 0;
        ready = poll(&watched, 1, timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return DescriptorReadiness::CheckFailed;
    if (ready == 0) return DescriptorReadiness::NothingToRead;
    if ((watched.revents & (POLLERR | POLLNVAL)) != 0) return DescriptorReadiness::CheckFailed;
    if ((watched.revents & POLLIN) != 0) return DescriptorReadiness::Readable;
    if ((watched.revents & POLLHUP) != 0) return DescriptorReadiness::EndOfInput;
    return DescriptorReadiness::NothingToRead;
}
