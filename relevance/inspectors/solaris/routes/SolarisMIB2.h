// The kernel's IPv4 routing table through the MIB2 interface of "/dev/arp": a walk over the
// sections of one reply (SolarisMIB2Iterator), the route entries of its IP route-table sections
// (SolarisMIB2_IPV4RouteIterator) and the routes with their derived flags
// (SolarisIPV4RoutingTable). Every reading is done afresh.
#pragma once

#include "platform/mib2/UnixMIB2Stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SolarisMIB {
    std::uint32_t level = 0;
    std::uint32_t name = 0;
    std::vector<std::uint8_t> data;
};

class SolarisMIB2Iterator {
public:
    class Error {
    public:
        virtual ~Error() = default;
    };
    class FailureWithErrno : public Error {
    public:
        explicit FailureWithErrno(int error) : error_(error) {}
        int errnoValue() const { return error_; }

    private:
        int error_;
    };
    class MIB_FDOpenFailed : public FailureWithErrno {
        using FailureWithErrno::FailureWithErrno;
    };
    class PutmsgFailed : public FailureWithErrno {
        using FailureWithErrno::FailureWithErrno;
    };
    class FirstGetmsgReturnedError : public FailureWithErrno {
        using FailureWithErrno::FailureWithErrno;
    };
    class SecondGetmsgReturnedError : public FailureWithErrno {
        using FailureWithErrno::FailureWithErrno;
    };
    class GetmsgSentErrorAck : public Error {};
    class GetmsgErrorResponse : public Error {
    public:
        GetmsgErrorResponse(int ret, int strbufLen, std::uint32_t primType, std::uint32_t mgmtFlags)
            : ret_(ret), strbufLen_(strbufLen), primType_(primType), mgmtFlags_(mgmtFlags) {}
        int getRet() const { return ret_; }
        int getStrbufLen() const { return strbufLen_; }
        std::uint32_t getPrimType() const { return primType_; }
        std::uint32_t getMgmtFlags() const { return mgmtFlags_; }

    private:
        int ret_;
        int strbufLen_;
        std::uint32_t primType_;
        std::uint32_t mgmtFlags_;
    };
    class Invalid : public Error {};

    SolarisMIB2Iterator(std::uint32_t level, std::uint32_t name, std::uint32_t len);
    ~SolarisMIB2Iterator();
    SolarisMIB2Iterator(const SolarisMIB2Iterator&) = delete;
    SolarisMIB2Iterator& operator=(const SolarisMIB2Iterator&) = delete;

    void init(std::uint32_t level, std::uint32_t name, std::uint32_t len);
    void nextMIB();

    SolarisMIB mib;
    bool valid = false;

private:
    void CloseDescriptor();
    std::uint32_t Word(std::size_t offset) const;

    int descriptor_ = -1;
    alignas(4) char control_[512] = {};
};

// The kernel's route record, as far as it is read: the fields at their offsets.
struct mib2_ipRouteEntry {
    std::uint8_t bytes[156];
};

class SolarisMIB2_IPV4RouteIterator {
public:
    class Error {
    public:
        virtual ~Error() = default;
    };
    class BadIPRouteEntrySizeInfo : public Error {};
    class NoIPRouteEntrySizeInfo : public Error {};
    class BadMIBRouteDataSize : public Error {};
    class Invalid : public Error {};

    void init();
    bool gotRoute() const;
    void nextRoute();
    // The current entry's bytes (at least 156).
    const std::uint8_t* current() const { return current_; }

private:
    bool valid_ = false;
    std::uint32_t entrySize_ = 0;
    std::vector<std::vector<std::uint8_t>> sections_;
    std::size_t index_ = 0;
    const std::uint8_t* current_ = nullptr;
};

struct SolarisIPV4Route {
    std::uint32_t destination = 0;
    std::uint32_t gateway = 0;
    std::uint32_t mask = 0;
    std::string interfaceName;
    std::uint32_t referenceCount = 0;
    std::uint32_t useCount = 0;
    std::uint32_t flags = 0;
};

// The derived flag set of an entry: bit 0 up, 1 gateway, 2 host, 3 dynamic, 4 modified,
// 5 broadcast, 6 local, 7 multiroute, 8 setsrc, 9 reject, 10 blackhole, 11 default, 12 loopback,
// 13 prefix, 14 cache, 15 static, 16 private.
std::uint32_t getRouteFlags(const std::uint8_t* entry);

class SolarisIPV4RoutingTable {
public:
    void populate();
    std::vector<SolarisIPV4Route> routes;
};
