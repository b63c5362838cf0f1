// The relevance "ipv4 routing table" and "ipv4 route", and the inspector errors that the failures
// of the MIB2 reading become.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "relevance/inspectors/solaris/routes/SolarisMIB2.h"

#include <cstdint>
#include <string>
#include <utility>

// An inspector error whose text is made when it is raised.
class MIBFailure : public InspectorDefinedError {
public:
    explicit MIBFailure(std::string message) : message_(std::move(message)) {}
    ConstData Message() const override { return ConstData(message_.data(), message_.size()); }

private:
    std::string message_;
};
class MIBDevOpenFailure : public MIBFailure {
public:
    explicit MIBDevOpenFailure(int error);
};
class MIBPutmsgFailure : public MIBFailure {
public:
    explicit MIBPutmsgFailure(int error);
};
class MIBGetmsgFailure : public MIBFailure {
public:
    MIBGetmsgFailure(int error, bool first);
};
class MIBGetmsgErrorACK : public MIBFailure {
public:
    MIBGetmsgErrorACK();
};
class MIBGetmsgBadResponse : public MIBFailure {
public:
    MIBGetmsgBadResponse(std::uint32_t ret, std::uint32_t strbufLen, std::uint32_t primType,
                         std::uint32_t mgmtFlags);
};
class BadMIB_IPRouteEntrySizeInfo : public MIBFailure {
public:
    BadMIB_IPRouteEntrySizeInfo();
};
class NoMIB_IPRouteEntrySizeInfo : public MIBFailure {
public:
    NoMIB_IPRouteEntrySizeInfo();
};
class BadMIB_IPRouteEntryDataSize : public MIBFailure {
public:
    BadMIB_IPRouteEntryDataSize();
};

class solaris_ipv4_routing_table : public SolarisIPV4RoutingTable {
public:
    static constexpr const char* inspectorTypeName = "ipv4 routing table";
    // Reads the table now; the reader's failures become the errors above.
    solaris_ipv4_routing_table();
};

class solaris_ipv4_route : public SolarisIPV4Route {
public:
    static constexpr const char* inspectorTypeName = "ipv4 route";
    explicit solaris_ipv4_route(const SolarisIPV4Route& route) : SolarisIPV4Route(route) {}
};
