// Fuzz target: arbitrary bytes as the replies of the MIB2 interface, answered by a recorded
// transport. The bytes are cut into getmsg answers, each a kind byte, a two-byte length (low byte
// first) and that many bytes (fewer at the end of the input). The kind's value modulo 5 says what
// the call does: 0 returns 0, 1 returns "more data", 2 returns "more control", 3 fails with EINTR
// (the reader asks again), 4 fails with EIO. Once the answers run out every call fails with EIO.
// Reading the routing table either gives routes or raises one of the reader's own errors, and the
// descriptor is closed exactly once either way.
//
// The reader sets aside a section's announced length before its data part arrives, up to 2 GB.
// So that one run does not spend its time clearing gigabytes, a "more data" answer announcing
// from 64 KiB up to 2 GB (the section length, the word at byte 24) announces 64 KiB more than its
// low 16 bits instead: still more than any answer here brings. Longer announcements, which the
// reader refuses before setting anything aside, are left as they are.
#include "fuzz/targets/FuzzSupport.h"
#include "relevance/inspectors/solaris/routes/SolarisMIB2.h"
#include "relevance/inspectors/solaris/routes/tests/RecordedReplies.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

mibtests::Reply Answer(std::uint8_t kind, const std::uint8_t* bytes, std::size_t size) {
    mibtests::Reply reply;
    switch (kind % 5) {
    case 0:
        reply.result = 0;
        break;
    case 1:
        reply.result = UnixPlatform::moreData;
        break;
    case 2:
        reply.result = 1;
        break;
    case 3:
        reply.error = EINTR;
        break;
    default:
        reply.error = EIO;
        break;
    }
    reply.bytes.assign(bytes, bytes + size);
    if (reply.result == UnixPlatform::moreData && size >= 28) {
        std::uint32_t length;
        std::memcpy(&length, reply.bytes.data() + 24, sizeof length);
        if (length > 0x10000u && length <= static_cast<std::uint32_t>(INT_MAX)) {
            length = 0x10000u + (length & 0xFFFFu);
            std::memcpy(reply.bytes.data() + 24, &length, sizeof length);
        }
    }
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto recorded = std::make_shared<mibtests::Recorded>();
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t kind = data[at++];
        std::size_t length = 0;
        if (at < size) length = data[at++];
        if (at < size) length |= static_cast<std::size_t>(data[at++]) << 8;
        length = std::min(length, size - at);
        recorded->replies.push_back(Answer(kind, data + at, length));
        at += length;
    }
    const std::shared_ptr<UnixPlatform::MIB2Transport> previous =
        UnixPlatform::SetMIB2Transport(recorded);
    SolarisIPV4RoutingTable table;
    bool read = false;
    try {
        table.populate();
        read = true;
    } catch (const SolarisMIB2Iterator::Error&) {
    } catch (const SolarisMIB2_IPV4RouteIterator::Error&) {
    }
    UnixPlatform::SetMIB2Transport(previous);
    Fuzz::Require(recorded->closes == 1);
    Fuzz::Require(read || table.routes.empty());
    // Every route is a whole entry of at least 156 bytes of the input.
    Fuzz::Require(table.routes.size() <= size / 156);
    for (const SolarisIPV4Route& route : table.routes) {
        Fuzz::Require(route.interfaceName.size() <= 32);
        Fuzz::Require(route.flags < (1u << 17));
    }
    return 0;
}
