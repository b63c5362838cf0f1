// Reading the MIB2 reply, its route sections and the routes.
#include "relevance/inspectors/solaris/routes/SolarisMIB2.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace {

// Asks the kernel for its MIB2 data over a stream and decodes the IPv4 routes in the reply.
// SolarisMIB2Iterator sends one request, then loads one section at a time as a control part
// followed by a data part, with `valid` telling whether a section is loaded.
// SolarisMIB2_IPV4RouteIterator drains that reply, copies the route sections and learns the entry
// size, then steps through the entries. populate() turns each entry into a SolarisIPV4Route, and
// getRouteFlags computes its flags.
constexpr std::uint32_t kOptMgmtReq = 9;
constexpr std::uint32_t kOptMgmtAck = 22;
constexpr std::uint32_t kErrorAck = 18;
constexpr std::uint32_t kCurrent = 0x80;
constexpr std::uint32_t kSuccess = 0x20;
constexpr int kControlHeader = 16;
// The control header and the section's level, name and length after it.
constexpr int kSectionHeader = 28;
constexpr std::uint32_t kMibIp = 260;
constexpr std::uint32_t kIpRouteTable = 21;
constexpr std::size_t kIpGroupSize = 168;
constexpr std::size_t kEntrySizeOffset = 80;
// Lower bound for the entry size the kernel reports. The furthest field read from an entry ends at
// byte 116, so an entry of this size covers all the fixed offsets used below.
constexpr std::uint32_t kMinimumEntrySize = 156;
constexpr std::uint32_t kInterfaceNameField = 32;

// Copies the bytes instead of casting the pointer, so the address needs no alignment; the value is
// in the machine's own byte order.
std::uint32_t HostWord(const std::uint8_t* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// A field in network byte order as a number whose most significant byte is its first.
std::uint32_t NetworkWord(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
           static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

// Repeats a call interrupted by a signal. Any other result, including other failures, is returned
// at once with errno still as the call left it.
template <class Call>
int Repeating(Call call) {
    for (;;) {
        const int result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

} // namespace

SolarisMIB2Iterator::SolarisMIB2Iterator(std::uint32_t level, std::uint32_t name,
                                         std::uint32_t len) {
    try {
        init(level, name, len);
    } catch (...) {
        // A destructor does not run for an object whose constructor threw, so the descriptor must
        // be closed here.
        CloseDescriptor();
        mib.data = {};
        throw;
    }
}

SolarisMIB2Iterator::~SolarisMIB2Iterator() {
    CloseDescriptor();
}

// Resetting to -1 makes a second call do nothing, so init, the failed constructor and the
// destructor can all use it.
void SolarisMIB2Iterator::CloseDescriptor() {
    if (descriptor_ != -1)
        static_cast<void>(UnixPlatform::CurrentMIB2Transport().Close(descriptor_));
    descriptor_ = -1;
}

// The offset is in bytes. Callers must first check that the last message was long enough to
// contain the word.
std::uint32_t SolarisMIB2Iterator::Word(std::size_t offset) const {
    return HostWord(reinterpret_cast<const std::uint8_t*>(control_) + offset);
}

void SolarisMIB2Iterator::init(std::uint32_t level, std::uint32_t name, std::uint32_t len) {
    UnixPlatform::MIB2Transport& transport = UnixPlatform::CurrentMIB2Transport();
    valid = false;
    const int opened = transport.Open("/dev/arp");
    // Saved before CloseDescriptor, because closing the old descriptor may overwrite errno.
    const int openError = errno;
    CloseDescriptor();
    if (opened == -1) throw MIB_FDOpenFailed(openError);
    descriptor_ = opened;
    // Seven words, 28 bytes: level, name and len land at offsets 16, 20 and 24, where nextMIB
    // reads the same three from a reply.
    const std::uint32_t request[7] = {kOptMgmtReq, 12, 16, kCurrent, level, name, len};
    std::memcpy(control_, request, sizeof request);
    UnixPlatform::strbuf control;
    control.maxlen = sizeof control_;
    control.len = sizeof request;
    control.buf = control_;
    if (Repeating([&] { return transport.Putmsg(descriptor_, &control, nullptr, 0); }) == -1)
        throw PutmsgFailed(errno);
    // nextMIB refuses to run unless valid is set, so it is raised first; that call then loads the
    // first section or finds the end.
    valid = true;
    nextMIB();
}

// Clears valid at the start and sets it again only after a complete section, so both the end of
// the reply and any exception leave the iterator invalid.
void SolarisMIB2Iterator::nextMIB() {
    if (!valid) throw Invalid();
    valid = false;
    UnixPlatform::MIB2Transport& transport = UnixPlatform::CurrentMIB2Transport();
    UnixPlatform::strbuf control;
    control.maxlen = sizeof control_;
    control.buf = control_;
    int flags = 0;
    // No data buffer is passed, so a data part stays queued and the call reports moreData.
    const int r =
        Repeating([&] { return transport.Getmsg(descriptor_, &control, nullptr, &flags); });
    if (r == -1) throw FirstGetmsgReturnedError(errno);
    const bool header = control.len >= kControlHeader;
    // The section's words are read only from a control part that brought them; the buffer's
    // later bytes are left over from earlier messages.
    const bool section = control.len >= kSectionHeader;
    const std::uint32_t primType = header ? Word(0) : 0;
    const std::uint32_t mgmtFlags = header ? Word(12) : 0;
    // A zero-length section with nothing more to come ends the reply; valid stays false, which
    // stops the caller's loop.
    if (r == 0 && section && primType == kOptMgmtAck && mgmtFlags == kSuccess && Word(24) == 0)
        return;
    if (header && primType == kErrorAck) throw GetmsgSentErrorAck();
    // A length beyond what a data buffer's int can describe is no section either.
    if (r != UnixPlatform::moreData || !section || primType != kOptMgmtAck ||
        mgmtFlags != kSuccess || Word(24) > static_cast<std::uint32_t>(INT_MAX))
        throw GetmsgErrorResponse(r, control.len, primType, mgmtFlags);
    mib.level = Word(16);
    mib.name = Word(20);
    const std::uint32_t length = Word(24);
    // Must come before data() is taken, since resizing can move the storage.
    mib.data.resize(length);
    UnixPlatform::strbuf data;
    data.maxlen = static_cast<int>(length);
    data.len = 0;
    data.buf = reinterpret_cast<char*>(mib.data.data());
    flags = 0;
    const int dataResult =
        Repeating([&] { return transport.Getmsg(descriptor_, nullptr, &data, &flags); });
    if (dataResult == -1) throw SecondGetmsgReturnedError(errno);
    // A data part shorter than announced, or with more to come, is no section: its bytes are not
    // taken for routes.
    if (dataResult != 0 || data.len != static_cast<int>(length))
        throw GetmsgErrorResponse(dataResult, data.len, primType, mgmtFlags);
    valid = true;
}

void SolarisMIB2_IPV4RouteIterator::init() {
    valid_ = false;
    entrySize_ = 0;
    sections_.clear();
    index_ = 0;
    current_ = nullptr;
    bool sizeSeen = false;
    {
        // The inner block destroys the iterator, and so closes the descriptor, before the
        // collected sections are checked.
        SolarisMIB2Iterator reply(kMibIp, 0, 1);
        for (; reply.valid; reply.nextMIB()) {
            if (reply.mib.level != kMibIp) continue;
            if (reply.mib.name == kIpRouteTable) {
                // Copied because the next nextMIB call reuses the same vector.
                sections_.push_back(reply.mib.data);
            } else if (reply.mib.name == 0) {
                if (reply.mib.data.size() < kIpGroupSize) throw BadIPRouteEntrySizeInfo();
                const std::uint32_t size = HostWord(reply.mib.data.data() + kEntrySizeOffset);
                // A size of 156 or 160 passes; 158 is not a multiple of 4 and 152 is too small.
                if (size % 4 != 0 || size < kMinimumEntrySize) throw BadIPRouteEntrySizeInfo();
                entrySize_ = size;
                sizeSeen = true;
            }
        }
    }
    // Checked after the whole reply, so the size may arrive before or after the route sections.
    if (!sizeSeen) throw NoIPRouteEntrySizeInfo();
    // Guarantees that the first entry of each section is complete, which lets the iterator enter a
    // section without a further check.
    for (const auto& section : sections_)
        if (section.size() < entrySize_) throw BadMIBRouteDataSize();
    // Without route sections current_ stays null and gotRoute() is false at once, giving an empty
    // table rather than an error.
    if (!sections_.empty()) current_ = sections_.front().data();
    valid_ = true;
}

bool SolarisMIB2_IPV4RouteIterator::gotRoute() const {
    return valid_ && index_ < sections_.size() && current_ != nullptr;
}

// Advances by the reported entry size and ignores a tail too short for an entry. With size 156 and
// a section of 320 bytes, entries start at 0 and 156; at 312 only 8 bytes remain, so the next
// section begins.
void SolarisMIB2_IPV4RouteIterator::nextRoute() {
    if (!gotRoute()) throw Invalid();
    const std::vector<std::uint8_t>& section = sections_[index_];
    const std::size_t offset = static_cast<std::size_t>(current_ - section.data()) + entrySize_;
    if (offset >= section.size() || section.size() - offset < entrySize_) {
        ++index_;
        current_ = index_ < sections_.size() ? sections_[index_].data() : nullptr;
        return;
    }
    current_ = section.data() + offset;
}

// Needs a complete entry. A mask of 0xFFFFFFFF, ireType 4 and routeFlags 0x1 set bits 2, 6 and 0,
// giving 0x45.
std::uint32_t getRouteFlags(const std::uint8_t* entry) {
    const std::uint32_t mask = NetworkWord(entry + 72);
    const std::uint32_t ireType = HostWord(entry + 100);
    const std::uint32_t routeFlags = HostWord(entry + 112);
    // The position in this array is the bit number in the result, so inserting or reordering a
    // line changes what the flag inspectors and the hiding mask see.
    const bool bits[] = {
        (routeFlags & 0x1) != 0,
        (routeFlags & 0x2) != 0,
        mask == 0xFFFFFFFFu,
        (routeFlags & 0x10) != 0,
        (routeFlags & 0x20) != 0,
        ireType == 1,
        ireType == 4,
        (routeFlags & 0x10000) != 0,
        (routeFlags & 0x20000) != 0,
        (routeFlags & 0x8) != 0,
        (routeFlags & 0x1000) != 0,
        (ireType & 0x2) != 0,
        (ireType & 0x8) != 0,
        (ireType & 0x10) != 0,
        (ireType & 0x20) != 0,
        (routeFlags & 0x800) != 0,
        (routeFlags & 0x2000) != 0,
    };
    std::uint32_t flags = 0;
    for (std::uint32_t bit = 0; bit < sizeof bits / sizeof bits[0]; ++bit)
        if (bits[bit]) flags |= 1u << bit;
    return flags;
}

void SolarisIPV4RoutingTable::populate() {
    std::vector<SolarisIPV4Route> fresh;
    SolarisMIB2_IPV4RouteIterator iterator;
    for (iterator.init(); iterator.gotRoute(); iterator.nextRoute()) {
        const std::uint8_t* entry = iterator.current();
        std::uint32_t nameLength = HostWord(entry + 4);
        // Keeps the name inside its 32-byte field, which ends at offset 40, whatever length the
        // entry claims.
        if (nameLength > kInterfaceNameField) nameLength = kInterfaceNameField;
        SolarisIPV4Route route;
        route.destination = NetworkWord(entry + 0);
        route.gateway = NetworkWord(entry + 56);
        route.mask = NetworkWord(entry + 72);
        route.interfaceName.assign(reinterpret_cast<const char*>(entry + 8), nameLength);
        route.referenceCount = HostWord(entry + 88);
        // Two counters are added into one; the unsigned sum wraps at 32 bits.
        route.useCount = HostWord(entry + 104) + HostWord(entry + 108);
        route.flags = getRouteFlags(entry);
        fresh.push_back(std::move(route));
    }
    // Done last, so a failure while reading leaves the earlier routes untouched.
    routes.swap(fresh);
}
