// UnixPlatform's STREAMS message calls for the MIB2 interface of "/dev/arp": open, putmsg,
// getmsg and close with the target system's results and errno values, through a transport that
// tests replace with recorded replies. The machine's own transport reads every IPv4 route of every
// routing table over the kernel's routing socket and answers the request with them as the target
// system's IP group record (entry size 160) and one route-table section: broadcast routes of kind
// 1, local 4 (loopback 8), default 2, via a gateway 0x10, else 0; flags up, gateway, static,
// dynamic, reject and blackhole in the target system's bits; counters 0.
#pragma once

#include <memory>

namespace UnixPlatform {

// The STREAMS buffer descriptor.
struct strbuf {
    int maxlen = 0;
    int len = 0;
    char* buf = nullptr;
};

// getmsg's result when a data part follows the control part.
inline constexpr int moreData = 2;

class MIB2Transport {
public:
    virtual ~MIB2Transport() = default;
    // Each as the system call: -1 with errno on failure.
    virtual int Open(const char* path) = 0;
    virtual int Putmsg(int fd, const strbuf* control, const strbuf* data, int flags) = 0;
    virtual int Getmsg(int fd, strbuf* control, strbuf* data, int* flags) = 0;
    virtual int Close(int fd) = 0;
};

// The transport in use; the machine's own unless a test set another.
MIB2Transport& CurrentMIB2Transport();
// Replaces the transport (null restores the machine's own); the previous one is returned.
std::shared_ptr<MIB2Transport> SetMIB2Transport(std::shared_ptr<MIB2Transport> transport);

} // namespace UnixPlatform
