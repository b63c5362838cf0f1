// The routing table vocabulary: the table, its routes (all, or without broadcast, local and cache
// routes) and each route's addresses, interface, counters and flags.
#include "relevance/inspectors/solaris/routes/RouteInspectors.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/types/address/InspectorAddress.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstring>

namespace {

// Publishes the routing table to the relevance language. Asking for the table constructs a
// solaris_ipv4_routing_table, whose constructor runs populate() and turns each reader failure it
// catches into an inspector error carrying its own message. The route iterators then walk the
// routes vector of that table by index, and small accessor functions convert the fields of a route
// into inspector values. The constants at the end bind these functions to their singular and
// plural phrases. Flag phrases depend on the bit numbers that getRouteFlags assigns.
std::string SystemText(int error) {
    char buffer[256] = {};
    // The GNU form returns the text, in the buffer or elsewhere.
    return strerror_r(error, buffer, sizeof buffer);
}

} // namespace

MIBDevOpenFailure::MIBDevOpenFailure(int error)
    : MIBFailure("Can not open /dev/arp: " + SystemText(error)) {}
MIBPutmsgFailure::MIBPutmsgFailure(int error)
    : MIBFailure("putmsg() system call failed: " + SystemText(error)) {}
// Both reads of a section report through this one class; `first` selects the wording, true for the
// control part and false for the data part.
MIBGetmsgFailure::MIBGetmsgFailure(int error, bool first)
    : MIBFailure(std::string("getmsg() system call failed ") +
                 (first ? "(control part): " : "(data part): ") + SystemText(error)) {}
MIBGetmsgErrorACK::MIBGetmsgErrorACK()
    : MIBFailure("getmsg() system call replied with error ACK") {}
MIBGetmsgBadResponse::MIBGetmsgBadResponse(std::uint32_t ret, std::uint32_t strbufLen,
                                           std::uint32_t primType, std::uint32_t mgmtFlags)
    : MIBFailure("bad response from getmsg() system call (ret: " + std::to_string(ret) +
                 "strbufLen: " + std::to_string(strbufLen) + "primType: " +
                 std::to_string(primType) + "mgmtFlags: " + std::to_string(mgmtFlags) + ")") {}
BadMIB_IPRouteEntrySizeInfo::BadMIB_IPRouteEntrySizeInfo()
    : MIBFailure("bad MIB IP route entry size information") {}
NoMIB_IPRouteEntrySizeInfo::NoMIB_IPRouteEntrySizeInfo()
    : MIBFailure("missing MIB IP route entry size information") {}
BadMIB_IPRouteEntryDataSize::BadMIB_IPRouteEntryDataSize()
    : MIBFailure("bad MIB IP route entry data size") {}

// Since populate() runs inside the constructor, a failed read throws and no table object comes to
// exist. The two readers have separate Error bases with no common ancestor, so each failure is
// caught by its own type; a type without a handler here passes through unchanged.
solaris_ipv4_routing_table::solaris_ipv4_routing_table() {
    try {
        populate();
    } catch (const SolarisMIB2Iterator::MIB_FDOpenFailed& failure) {
        throw MIBDevOpenFailure(failure.errnoValue());
    } catch (const SolarisMIB2Iterator::PutmsgFailed& failure) {
        throw MIBPutmsgFailure(failure.errnoValue());
    } catch (const SolarisMIB2Iterator::FirstGetmsgReturnedError& failure) {
        throw MIBGetmsgFailure(failure.errnoValue(), true);
    } catch (const SolarisMIB2Iterator::SecondGetmsgReturnedError& failure) {
        throw MIBGetmsgFailure(failure.errnoValue(), false);
    } catch (const SolarisMIB2Iterator::GetmsgSentErrorAck&) {
        throw MIBGetmsgErrorACK();
    } catch (const SolarisMIB2Iterator::GetmsgErrorResponse& response) {
        // The return value and length arrive as signed ints and are printed unsigned, so a length
        // of -1 would appear as 4294967295.
        throw MIBGetmsgBadResponse(static_cast<std::uint32_t>(response.getRet()),
                                   static_cast<std::uint32_t>(response.getStrbufLen()),
                                   response.getPrimType(), response.getMgmtFlags());
    } catch (const SolarisMIB2_IPV4RouteIterator::BadIPRouteEntrySizeInfo&) {
        throw BadMIB_IPRouteEntrySizeInfo();
    } catch (const SolarisMIB2_IPV4RouteIterator::NoIPRouteEntrySizeInfo&) {
        throw NoMIB_IPRouteEntrySizeInfo();
    } catch (const SolarisMIB2_IPV4RouteIterator::BadMIBRouteDataSize&) {
        throw BadMIB_IPRouteEntryDataSize();
    }
}

namespace {

// Bits 5, 6 and 14 of the derived flags (broadcast, local, cache), together 0x4060. They are
// positions in the result of getRouteFlags, not in the kernel's own flag word, so renumbering
// there must be matched here.
constexpr std::uint32_t kHiddenFromRoutes = (1u << 5) | (1u << 6) | (1u << 14);

// Each call reads the kernel's table again; nothing is kept between calls.
solaris_ipv4_routing_table solaris_ipv4_routing_table_of_world() {
    return solaris_ipv4_routing_table();
}

// Walks a table by index and leaves out routes that have at least one bit of `skipped` set. With 0
// the mask test can never succeed, so no route is left out.
template <std::uint32_t skipped>
class RouteIterator {
public:
    // Rewinds before delegating to Next, so an iterator can be started again from the first route.
    solaris_ipv4_route First(Of, const solaris_ipv4_routing_table& table) {
        index_ = 0;
        return Next(Of{}, table);
    }
    // Steps over hidden routes, then returns the next visible one and moves past it. With the
    // hiding mask and flags 0x1, 0x20, 0x3, First returns entry 0, Next skips entry 1 and returns
    // entry 2, and the following call throws NoSuchObject. An empty table throws on the first
    // call.
    solaris_ipv4_route Next(Of, const solaris_ipv4_routing_table& table) {
        while (index_ < table.routes.size() && (table.routes[index_].flags & skipped) != 0)
            ++index_;
        // The skipping loop may have run to the end, so the bound must be tested again before
        // indexing.
        if (index_ >= table.routes.size()) throw NoSuchObject();
        return solaris_ipv4_route(table.routes[index_++]);
    }

private:
    std::size_t index_ = 0;
};
using solaris_ipv4_route_iterator = RouteIterator<kHiddenFromRoutes>;
using solaris_ipv4_all_route_iterator = RouteIterator<0>;

// Takes the address with its first octet in the top byte, as NetworkWord builds it; each cast
// keeps the low eight bits. 0xC0A80101 becomes 192, 168, 1, 1.
ipv4_inspector_address makeIPV4InspectorAddress(std::uint32_t address) {
    return ipv4_inspector_address(IPAddressUnified(
        static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
        static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)));
}

ipv4_inspector_address dst_of_solaris_ipv4_route(Of, const solaris_ipv4_route& r) {
    return makeIPV4InspectorAddress(r.destination);
}
ipv4_inspector_address gateway_of_solaris_ipv4_route(Of, const solaris_ipv4_route& r) {
    return makeIPV4InspectorAddress(r.gateway);
}
ipv4_inspector_address mask_of_solaris_ipv4_route(Of, const solaris_ipv4_route& r) {
    return makeIPV4InspectorAddress(r.mask);
}
inspector_string interface_of_solaris_ipv4_route(Of, const solaris_ipv4_route& r) {
    return UTF8String(r.interfaceName);
}
// Widening from unsigned 32 bits to signed 64 keeps counts above 2147483647 positive.
integer ref_of_solaris_ipv4_route(Of, const solaris_ipv4_route& r) {
    return integer(static_cast<std::int64_t>(r.referenceCount));
}
integer use_of_solaris_ipv4_route(Of, const solaris_ipv4_route& r) {
    return integer(static_cast<std::int64_t>(r.useCount));
}
// The shift binds tighter than the `&`, so the wanted bit is moved to position 0 and then
// isolated: flags 0x8003 give true for bits 0, 1 and 15.
template <unsigned bit>
boolean FlagBit(Of, const solaris_ipv4_route& r) {
    return boolean((r.flags >> bit & 1u) != 0);
}

const Type<solaris_ipv4_routing_table, FingerprintingChoice::notFingerprinted> tableType;
const Type<solaris_ipv4_route, FingerprintingChoice::notFingerprinted> routeType;
const Prop table("ipv4 routing table", "ipv4 routing tables", &solaris_ipv4_routing_table_of_world);
// A route with flags 0x21 is missing here because bit 5 is in the mask, but it does appear under
// "all routes".
const IteratedPropertyOfObject<solaris_ipv4_route_iterator, solaris_ipv4_route,
                               solaris_ipv4_routing_table>
    routes("route", "routes", &solaris_ipv4_route_iterator::First,
           &solaris_ipv4_route_iterator::Next);
const IteratedPropertyOfObject<solaris_ipv4_all_route_iterator, solaris_ipv4_route,
                               solaris_ipv4_routing_table>
    allRoutes("all route", "all routes", &solaris_ipv4_all_route_iterator::First,
              &solaris_ipv4_all_route_iterator::Next);
const Prop destination("destination", "destinations", &dst_of_solaris_ipv4_route);
const Prop gateway("gateway", "gateways", &gateway_of_solaris_ipv4_route);
const Prop mask("mask", "masks", &mask_of_solaris_ipv4_route);
const Prop interfaceName("interface", "interfaces", &interface_of_solaris_ipv4_route);
const Prop referenceCount("reference count", "reference counts", &ref_of_solaris_ipv4_route);
const Prop useCount("use count", "use counts", &use_of_solaris_ipv4_route);
// The number in each FlagBit is an index into the bits array of getRouteFlags, not a kernel bit.
// Reject, for example, is 9 here although it is derived from 0x8 in the entry's flag word. Keep
// the two lists in step.
const Prop up("up flag", "up flags", &FlagBit<0>);
const Prop gatewayFlag("gateway flag", "gateway flags", &FlagBit<1>);
const Prop host("host flag", "host flags", &FlagBit<2>);
const Prop dynamic("dynamic flag", "dynamic flags", &FlagBit<3>);
const Prop modified("modified flag", "modified flags", &FlagBit<4>);
const Prop broadcast("broadcast flag", "broadcast flags", &FlagBit<5>);
const Prop local("local flag", "local flags", &FlagBit<6>);
const Prop multiroute("multiroute flag", "multiroute flags", &FlagBit<7>);
const Prop setsrc("setsrc flag", "setsrc flags", &FlagBit<8>);
const Prop reject("reject flag", "reject flags", &FlagBit<9>);
const Prop blackhole("blackhole flag", "blackhole flags", &FlagBit<10>);
const Prop defaultFlag("default flag", "default flags", &FlagBit<11>);
const Prop loopback("loopback flag", "loopback flags", &FlagBit<12>);
const Prop prefix("prefix flag", "prefix flags", &FlagBit<13>);
const Prop cache("cache flag", "cache flags", &FlagBit<14>);
const Prop staticFlag("static flag", "static flags", &FlagBit<15>);
const Prop privateFlag("private flag", "private flags", &FlagBit<16>);

} // namespace
