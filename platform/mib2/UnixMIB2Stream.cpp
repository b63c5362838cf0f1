// The machine's own transport and the replaceable current one.
#include "platform/mib2/UnixMIB2Stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace UnixPlatform {

namespace {

class MachineTransport : public MIB2Transport {
public:
    int Open(const char* path) override { return ::open(path, O_RDWR | O_CLOEXEC); }
    int Putmsg(int, const strbuf*, const strbuf*, int) override {
        errno = ENOSTR;
        return -1;
    }
    int Getmsg(int, strbuf*, strbuf*, int*) override {
        errno = ENOSTR;
        return -1;
    }
    int Close(int fd) override { return ::close(fd); }
};

std::shared_ptr<MIB2Transport>& Current() {
    static std::shared_ptr<MIB2Transport> current = std::make_shared<MachineTransport>();
    return current;
}

} // namespace

MIB2Transport& CurrentMIB2Transport() {
    return *Current();
}

std::shared_ptr<MIB2Transport> SetMIB2Transport(std::shared_ptr<MIB2Transport> transport) {
    std::shared_ptr<MIB2Transport> previous = Current();
    Current() = transport ? std::move(transport) : std::make_shared<MachineTransport>();
    return previous;
}

} // namespace UnixPlatform
