// The EINTR-repeating wrappers. Every descriptor they open is close-on-exec, as every descriptor
// of the file layer is.
#include "foundation/io/fileio/SystemCallRetry.h"

#include <unistd.h>

#include <cerrno>

namespace {

template <class Call>
int Repeat(Call call) {
    int result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

} // namespace

int RETRY_open(const char* path, int flags) {
    return Repeat([&] { return ::open(path, flags | O_CLOEXEC); });
}

int RETRY_open3(const char* path, int flags, mode_t mode) {
    return Repeat([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

int RETRY_close(int descriptor) {
    // Linux frees the descriptor even when close is interrupted; closing again could close a
    // descriptor that another thread has opened meanwhile.
    const int result = ::close(descriptor);
    return result == -1 && errno == EINTR ? 0 : result;
}

int RETRY_fcntl(int descriptor, int command, struct flock* lock) {
    return Repeat([&] { return ::fcntl(descriptor, command, lock); });
}
