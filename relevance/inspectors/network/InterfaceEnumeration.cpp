// The interface enumeration: one pass over the source's entries gathers the physical interfaces
// (a working record per name before the first ":", with its flags ORed and the first hardware
// address that can be learnt), which become the link-level records; a second pass makes one
// record per address entry. The list is held by an owner until it is complete, so a failure
// part-way frees what was made.
#include "relevance/inspectors/network/InterfaceEnumeration.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/netif/UnixInterfaceEntries.h"

namespace {

constexpr std::size_t longestName = 15;
constexpr std::size_t longestLinkAddress = 8;
constexpr std::size_t requestedHardwareAddressSize = 6;

// A physical interface while the list is built.
struct hold_link_stuff {
    char name[16] = {};
    std::uint8_t linkAddress[longestLinkAddress] = {};
    std::uint32_t linkAddressLength = 0;
    std::uint64_t flags = 0;
};

struct FreeRecordList {
    void operator()(ifaddrs_local* list) const noexcept { FreeIFAddrs(list); }
};

// Copies `name` into a 16-byte name field: at most 15 bytes, and for a physical name only the
// part before the first ":".
void CopyName(char (&out)[16], const std::string& name, bool physical) {
    std::size_t length = std::min(name.size(), longestName);
    if (physical) length = std::min(length, name.find(':'));
    std::memcpy(out, name.data(), length);
    out[length] = '\0';
}

// At most `longest` bytes of `bytes`; none when they are all zero.
std::vector<std::uint8_t> UsableLinkAddress(std::vector<std::uint8_t> bytes, std::size_t longest) {
    if (bytes.size() > longest) bytes.resize(longest);
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
        bytes.clear();
    return bytes;
}

// The hardware address of an entry: the system's answer for its name, else address resolution's
// for its IPv4 address; none when neither gives a non-zero address or the requests fail.
std::vector<std::uint8_t> LearnLinkAddress(InterfaceEntrySource& source,
                                           const InterfaceEntry& entry) {
    try {
        std::vector<std::uint8_t> bytes =
            UsableLinkAddress(source.HardwareAddress(entry.name), requestedHardwareAddressSize);
        if (!bytes.empty()) return bytes;
    } catch (const InterfaceEntryError&) {
        // Not every interface answers; address resolution may still know it.
    }
    if (entry.family != AF_INET) return {};
    try {
        return UsableLinkAddress(source.ResolvedHardwareAddress(entry.address),
                                 requestedHardwareAddressSize);
    } catch (const InterfaceEntryError&) {
        return {};
    }
}

template <class Holder>
void StoreLinkAddress(Holder& holder, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) std::memcpy(holder.linkAddress, bytes.data(), bytes.size());
    holder.linkAddressLength = static_cast<std::uint32_t>(bytes.size());
}

sockaddr* CopyOfSockAddr(const UnifiedSockAddr& address) {
    sockaddr* copy = CleanNewSockAddr6ArrayOf1();
    const std::size_t size =
        address.generic.sa_family == AF_INET6 ? sizeof address.ipv6 : sizeof address.ipv4;
    std::memcpy(copy, &address, size);
    return copy;
}

sockaddr* CopyOfSockAddr(const std::optional<UnifiedSockAddr>& address) {
    return address ? CopyOfSockAddr(*address) : nullptr;
}

// Appends records to a list that it owns until the list is taken.
class RecordListBuilder {
public:
    ifaddrs_local& Append(const char (&name)[16]) {
        auto* record = new ifaddrs_local;
        if (tail_ == nullptr)
            head_.reset(record);
        else
            tail_->ifa_next = record;
        tail_ = record;
        ++count_;
        record->ifa_data = new ifaddrs_local_data;
        std::memcpy(record->ifa_data->name, name, sizeof name);
        record->ifa_name = record->ifa_data->name;
        return *record;
    }
    ifaddrs_local* Take(unsigned long& count) {
        count = count_;
        return head_.release();
    }

private:
    std::unique_ptr<ifaddrs_local, FreeRecordList> head_;
    ifaddrs_local* tail_ = nullptr;
    unsigned long count_ = 0;
};

std::vector<hold_link_stuff> GatherPhysicalInterfaces(InterfaceEntrySource& source,
                                                      const std::vector<InterfaceEntry>& entries) {
    std::vector<hold_link_stuff> physical;
    for (const InterfaceEntry& entry : entries) {
        hold_link_stuff candidate;
        CopyName(candidate.name, entry.name, true);
        auto found = std::find_if(physical.begin(), physical.end(), [&](const hold_link_stuff& h) {
            return std::strcmp(h.name, candidate.name) == 0;
        });
        if (found == physical.end()) found = physical.insert(physical.end(), candidate);
        if (found->linkAddressLength == 0) {
            std::vector<std::uint8_t> bytes;
            if (entry.family == AF_PACKET)
                bytes = UsableLinkAddress(entry.linkAddress, longestLinkAddress);
            if (bytes.empty()) bytes = LearnLinkAddress(source, entry);
            StoreLinkAddress(*found, bytes);
        }
        found->flags |= source.Flags(entry.name);
    }
    return physical;
}

void AppendLinkRecord(RecordListBuilder& list, const hold_link_stuff& physical) {
    ifaddrs_local& record = list.Append(physical.name);
    record.ifa_flags = physical.flags;
    record.ifa_addr = CleanNewSockAddr6ArrayOf1();
    auto* link = reinterpret_cast<SockAddrBuffer*>(record.ifa_addr);
    link->link.sll_family = AF_PACKET;
    link->link.sll_halen = static_cast<unsigned char>(physical.linkAddressLength);
    std::memcpy(link->link.sll_addr, physical.linkAddress, physical.linkAddressLength);
    std::memcpy(record.ifa_data->linkAddress, physical.linkAddress, physical.linkAddressLength);
    record.ifa_data->linkAddressLength = physical.linkAddressLength;
}

void AppendAddressRecord(RecordListBuilder& list, InterfaceEntrySource& source,
                         const InterfaceEntry& entry) {
    char name[16];
    CopyName(name, entry.name, false);
    ifaddrs_local& record = list.Append(name);
    record.ifa_flags = source.Flags(entry.name);
    record.ifa_data->mtu = source.MTU(entry.name);
    if (entry.family == AF_INET) {
        record.ifa_addr = CopyOfSockAddr(entry.address);
        if (record.ifa_flags & interfaceFlagBroadcast) {
            record.ifa_dstaddr = CopyOfSockAddr(entry.broadcast);
        }
        if (record.ifa_flags & interfaceFlagPointToPoint) {
            FreeSockAddr(std::exchange(record.ifa_dstaddr, CopyOfSockAddr(entry.peer)));
        }
        record.ifa_netmask = CopyOfSockAddr(entry.netmask);
        if (record.ifa_netmask) record.ifa_netmask->sa_family = AF_INET;
        StoreLinkAddress(*record.ifa_data, LearnLinkAddress(source, entry));
    } else if (entry.family == AF_INET6) {
        record.ifa_addr = CopyOfSockAddr(entry.address);
        if (record.ifa_flags & interfaceFlagPointToPoint)
            record.ifa_dstaddr = CopyOfSockAddr(entry.peer);
    }
}

std::atomic<InterfaceEntrySource*> replacedSource{nullptr};

} // namespace

sockaddr* CleanNewSockAddr6ArrayOf1() {
    return &(new SockAddrBuffer{})->generic;
}

void FreeSockAddr(sockaddr* address) noexcept {
    delete reinterpret_cast<SockAddrBuffer*>(address);
}

ifaddrs_local::~ifaddrs_local() {
    FreeSockAddr(ifa_addr);
    FreeSockAddr(ifa_netmask);
    FreeSockAddr(ifa_dstaddr);
    delete ifa_data;
}

void err_sys(int /*error*/, const char* /*text*/) {
    throw InterfaceInfoError();
}

ifaddrs_local* get_ifi_info4(unsigned long& count, InterfaceEntrySource& source) {
    count = 0;
    // The system's requests, a few for every entry, share one socket.
    const UnixPlatform::InterfaceRequestHold hold;
    try {
        const std::vector<InterfaceEntry> entries = source.Entries();
        const std::vector<hold_link_stuff> physical = GatherPhysicalInterfaces(source, entries);
        RecordListBuilder list;
        for (const hold_link_stuff& p : physical)
            AppendLinkRecord(list, p);
        for (const InterfaceEntry& entry : entries) {
            if (entry.family != AF_PACKET) AppendAddressRecord(list, source, entry);
        }
        return list.Take(count);
    } catch (const InterfaceEntryError& error) {
        err_sys(error.Code(), "ioctl error");
    }
}

int SimulateGetifaddrs(ifaddrs_local** out, InterfaceEntrySource& source) {
    unsigned long count = 0;
    ifaddrs_local* list = get_ifi_info4(count, source);
    if (list == nullptr) err_sys(0, "get_ifi_info4 error");
    *out = list;
    return 0;
}

int SimulateGetifaddrs(ifaddrs_local** out) {
    return SimulateGetifaddrs(out, CurrentInterfaceEntrySource());
}

void FreeIFAddrs(ifaddrs_local* list) noexcept {
    while (list != nullptr)
        delete std::exchange(list, list->ifa_next);
}

std::uint32_t findMacAddress(const ifaddrs_local* record, const std::uint8_t** bytes) {
    if (record == nullptr || record->ifa_data == nullptr) return 0;
    *bytes = record->ifa_data->linkAddress;
    return record->ifa_data->linkAddressLength;
}

InterfaceEntrySource& CurrentInterfaceEntrySource() {
    InterfaceEntrySource* replaced = replacedSource.load();
    return replaced ? *replaced : UnixPlatform::SystemInterfaceEntries();
}

ScopedInterfaceEntrySource::ScopedInterfaceEntrySource(InterfaceEntrySource& source)
    : previous_(replacedSource.exchange(&source)) {}

ScopedInterfaceEntrySource::~ScopedInterfaceEntrySource() {
    replacedSource.store(previous_);
}
