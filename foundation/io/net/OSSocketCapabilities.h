// OSSocketCapabilities: what the host's socket layer offers (IPv4, IPv6, and whether one IPv6
// socket also carries IPv4 through IPv4-mapped addresses), probed once per process. Before it has
// been probed, every capability reads as absent.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

class OSSocketCapabilities {
public:
    using StartupCallback = void (*)();

    // All capabilities absent; probes the host at once when `probe` is set.
    explicit OSSocketCapabilities(bool probe);
    ~OSSocketCapabilities() = default;

    // Probes the host afresh and marks the capabilities initialised; returns true. The
    // arguments are accepted for callers written for other platforms and are not used.
    bool InitializeSocketSupport(int = 0, int = 0, StartupCallback = nullptr, bool = false);
    // Whether an IPv6 datagram socket can be opened and some interface carries an IPv6 address.
    static bool SolarisHaveIPV6Support();

    // "Failed to initialize socket system" before initialisation, else the empty text.
    UStringRef<UTF8> GetStartupFailureMessage() const;
    // Returns false; the text is not shown anywhere.
    static bool FailWithMessage(UStringRef<UTF8> text);

    bool IsInitialized() const { return initialized_; }
    // False before initialisation.
    bool IsCombinedIPV6AndIPV4Stack() const;
    // AF_INET and AF_INET6 as probed; any other family, and anything before initialisation, false.
    bool IsProtocolFamilyAvailable(int family) const;

private:
    bool ipv4Available_ = false;
    bool ipv6Available_ = false;
    bool combinedStack_ = false;
    bool initialized_ = false;
};

// The process-wide capabilities, probed on first use (once, also when several threads ask at
// the same time). SocketHelpers::InitializeSocketSupport probes them again.
OSSocketCapabilities& theOSSocketCapabilitiesSingleton();
