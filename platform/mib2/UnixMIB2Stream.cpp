// The machine's own transport and the replaceable current one.
#include "platform/mib2/UnixMIB2Stream.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

namespace UnixPlatform {

namespace {

constexpr std::uint32_t kMibIp = 260;
constexpr std::uint32_t kIpRouteTable = 21;
constexpr std::uint32_t kEntrySize = 160;

struct Message {
    int result;
    std::vector<std::uint8_t> bytes;
};

void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t word) {
    std::memcpy(bytes.data() + at, &word, sizeof word);
}

std::vector<std::uint8_t> Control(std::uint32_t level, std::uint32_t name, std::uint32_t len) {
    std::vector<std::uint8_t> control(28);
    const std::uint32_t words[7] = {22, 12, 16, 0x20, level, name, len};
    std::memcpy(control.data(), words, sizeof words);
    return control;
}

// One route of the kernel as the target system's route entry: its kind (broadcast 1, local 4,
// loopback 8, default 2, via a gateway 0x10) and flags (up, gateway, static, dynamic, reject,
// blackhole); the counters are 0.
void AppendEntry(std::vector<std::uint8_t>& section, const rtmsg& route, const rtattr* attributes,
                 int length) {
    std::uint8_t destination[4] = {};
    std::uint8_t gateway[4] = {};
    std::uint32_t interfaceIndex = 0;
    for (const rtattr* a = attributes; RTA_OK(a, length); a = RTA_NEXT(a, length)) {
        if (a->rta_type == RTA_DST && RTA_PAYLOAD(a) >= 4) std::memcpy(destination, RTA_DATA(a), 4);
        if (a->rta_type == RTA_GATEWAY && RTA_PAYLOAD(a) >= 4) std::memcpy(gateway, RTA_DATA(a), 4);
        if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) >= 4)
            std::memcpy(&interfaceIndex, RTA_DATA(a), 4);
    }
    const bool viaGateway =
        gateway[0] != 0 || gateway[1] != 0 || gateway[2] != 0 || gateway[3] != 0;
    std::uint32_t kind = 0;
    if (route.rtm_type == RTN_BROADCAST)
        kind = 1;
    else if (route.rtm_type == RTN_LOCAL)
        kind = destination[0] == 127 ? 8 : 4;
    else if (route.rtm_dst_len == 0)
        kind = 2;
    else if (viaGateway)
        kind = 0x10;
    std::uint32_t flags = 0x1;
    if (viaGateway) flags |= 0x2;
    if (route.rtm_protocol == RTPROT_STATIC || route.rtm_protocol == RTPROT_BOOT) flags |= 0x800;
    if (route.rtm_protocol == RTPROT_REDIRECT) flags |= 0x10;
    if (route.rtm_type == RTN_UNREACHABLE || route.rtm_type == RTN_PROHIBIT) flags |= 0x8;
    if (route.rtm_type == RTN_BLACKHOLE) flags |= 0x1000;
    const std::size_t at = section.size();
    section.resize(at + kEntrySize);
    std::memcpy(section.data() + at, destination, 4);
    char name[IF_NAMESIZE] = {};
    if (interfaceIndex != 0 && ::if_indextoname(interfaceIndex, name) != nullptr) {
        const auto nameLength = static_cast<std::uint32_t>(std::strlen(name));
        PutWord(section, at + 4, nameLength);
        std::memcpy(section.data() + at + 8, name, nameLength);
    }
    std::memcpy(section.data() + at + 56, gateway, 4);
    const std::uint32_t mask =
        route.rtm_dst_len == 0 ? 0 : htonl(0xFFFFFFFFu << (32 - route.rtm_dst_len));
    std::memcpy(section.data() + at + 72, &mask, 4);
    PutWord(section, at + 100, kind);
    PutWord(section, at + 112, flags);
}

// Every IPv4 route of every table, from a dump over the routing socket; false with errno set.
bool DumpRoutes(int socket, std::vector<std::uint8_t>& section) {
    struct {
        nlmsghdr header;
        rtmsg route;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.route.rtm_family = AF_INET;
    if (::send(socket, &request, sizeof request, 0) < 0) return false;
    std::vector<char> buffer(32768);
    for (;;) {
        const ssize_t received = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (received < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        auto remaining = static_cast<unsigned>(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            if (header->nlmsg_type == NLMSG_DONE) return true;
            if (header->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
                errno = error->error != 0 ? -error->error : EIO;
                return false;
            }
            if (header->nlmsg_type != RTM_NEWROUTE) continue;
            const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
            if (route->rtm_family != AF_INET) continue;
            AppendEntry(section, *route, RTM_RTA(route), static_cast<int>(RTM_PAYLOAD(header)));
        }
        if (received == 0) return true;
    }
}

// The machine's transport: "/dev/arp" is the routing socket, and the answer to the request is
// made of the kernel's routes as the target system's IP group and route-table sections.
class MachineTransport : public MIB2Transport {
public:
    int Open(const char*) override {
        return ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    }
    int Putmsg(int fd, const strbuf*, const strbuf*, int) override {
        std::vector<std::uint8_t> routes;
        if (!DumpRoutes(fd, routes)) return -1;
        std::vector<std::uint8_t> group(168);
        PutWord(group, 80, kEntrySize);
        auto& replies = replies_[fd];
        replies.clear();
        replies.push_back({moreData, Control(kMibIp, 0, 168)});
        replies.push_back({0, group});
        replies.push_back(
            {moreData, Control(kMibIp, kIpRouteTable, static_cast<std::uint32_t>(routes.size()))});
        replies.push_back({0, routes});
        replies.push_back({0, Control(0, 0, 0)});
        return 0;
    }
    int Getmsg(int fd, strbuf* control, strbuf* data, int*) override {
        auto& replies = replies_[fd];
        if (replies.empty()) {
            errno = ENODATA;
            return -1;
        }
        const Message message = std::move(replies.front());
        replies.pop_front();
        strbuf* target = control != nullptr ? control : data;
        const std::size_t n =
            std::min<std::size_t>(message.bytes.size(), static_cast<std::size_t>(target->maxlen));
        if (n > 0) std::memcpy(target->buf, message.bytes.data(), n);
        target->len = static_cast<int>(n);
        return message.result;
    }
    int Close(int fd) override {
        replies_.erase(fd);
        return ::close(fd);
    }

private:
    std::map<int, std::deque<Message>> replies_;
};

} // namespace

namespace {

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
