// Listening, accepting and binding the configured addresses.
#include "agent/webserver/net/ServerSocket.h"

#include "agent/settings/process/UnixEvent.h"
#include "agent/webserver/config/ServerLogText.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/SocketHelpers.h"
#include "foundation/io/net/SocketIPAddressNode.h"
#include "foundation/io/net/UnifiedSockAddr.h"
#include "foundation/text/errors/DiagnosticMessage.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <netinet/in.h>

#include <algorithm>

namespace {

// As long as the system allows: a crowd of connects that fills a short queue makes the kernel drop
// the handshakes of the peers behind it.
constexpr int cListenBacklog = SOMAXCONN;
// Feeds both the wait between two bind attempts and the number in the retry message, so the log
// stays true when it changes. It is cast to an unsigned 32-bit number for the message and must not
// be negative.
constexpr std::int64_t cRetrySeconds = 30;

// Tests for the range fe80::/10: the first byte must be 0xFE and the top two bits of the second
// must be 10. So 0x80 to 0xBF match (0xBF & 0xC0 is 0x80), while 0xC0 does not. Such an address
// can exist on several interfaces at once, so without a zone the system cannot tell which one is
// meant.
bool IsLinkLocalWithoutZone(const IPAddressUnified& address) {
    const ConstData bytes = address.AddressBytes();
    return address.isIPV6() && bytes.Start()[0] == 0xFE && (bytes.Start()[1] & 0xC0) == 0x80 &&
           address.Zone().IsEmpty();
}

} // namespace

// Keeps a reference to the configuration and hands it to each accepted connection, so the
// configuration must outlive this object.
ServerSocket::ServerSocket(const IPAddressUnified& address,
                           const HTTPServerConfiguration& configuration)
    : configuration_(configuration) {
    const bool dualStack = SocketHelpers::IsCombinedIPV6AndIPV4Stack();
    const SocketIPAddressNode node(address, std::uint16_t(configuration.port & 0xFFFF), true);
    AutoSOCKET opened = Sockets::socket(node.Family(), SOCK_STREAM, IPPROTO_TCP);
    if (node.Family() == AF_INET6 && dualStack) {
        // False for "::", which then takes IPv4 peers as well, and for a mapped address, which an
        // IPv6-only socket could not bind. Any other IPv6 address gives true. The option has to be
        // set before bind, because the system refuses to change it on a bound socket.
        const bool v6Only = !(address.isIPV6() && address.isAnyAddress()) && !node.IsMapped();
        Sockets::setsockopt(opened.Get(), IPPROTO_IPV6, IPV6_V6ONLY, v6Only ? 1 : 0);
    }
    // Must precede bind to have an effect: it lets a restarted server take the port while old
    // connections on it are still in TIME_WAIT.
    Sockets::setsockopt(opened.Get(), SOL_SOCKET, SO_REUSEADDR, 1);
    Sockets::SetNonBlocking(opened.Get());
    Sockets::bind(opened.Get(), node.SocketAddress(), int(node.Length()));
    Sockets::listen(opened.Get(), cListenBacklog);
    // Last on purpose: until here the local owner holds the descriptor and closes it if one of the
    // calls above throws.
    socket_ = std::move(opened);
}

ConnectedSocket ServerSocket::Accept(std::shared_ptr<ssl_ctx_st> context) const {
    UnifiedSockAddr peer{};
    unsigned length = sizeof peer;
    AutoSOCKET accepted = Sockets::accept(socket_.Get(), &peer.generic, &length);
    // On Linux an accepted socket does not inherit the listening socket's non-blocking mode, so it
    // is set again here.
    Sockets::SetNonBlocking(accepted.Get());
    IPAddressUnified address(peer);
    address.unmapToIPV4();
    return ConnectedSocket(std::move(accepted), std::move(context), address, configuration_);
}

// A text whose entries are all rejected gives an empty list, not the wildcard address, so a
// mistyped restriction never widens to all interfaces. With A and B as valid addresses, "A;B;A"
// gives A, B and one logged duplicate.
std::vector<IPAddressUnified> GetIPAddressListForBind(HTTPServerLogger& logger,
                                                      const UStringRef<UTF8>& text) {
    if (text.IsEmpty()) {
        const bool dualStack = SocketHelpers::IsCombinedIPV6AndIPV4Stack();
        return {IPAddressUnified(dualStack, true)};
    }
    std::vector<IPAddressUnified> list;
    const ConstData bytes(text.begin(), text.end());
    for (const ConstData entry : bytes.Split(ConstData(";"), true, true)) {
        const UStringRef<UTF8> entryText = TextOf(entry);
        const IPAddressUnified address = TryUTextToIPAddress(entryText);
        if (!address.IsValid()) {
            logger.Critical(LogText(U8("Illegal binding-address entry: {msg}"), entryText));
        } else if (IsLinkLocalWithoutZone(address)) {
            logger.Critical(LogText(U8("Illegal binding-address entry: {addr} is a "
                                       "link-local IPV6 address and thus requires a zone index."),
                                    entryText));
        } else if (std::find(list.begin(), list.end(), address) != list.end()) {
            // A repeat is dropped here because a second listening socket on the same address and
            // port would fail to bind.
            logger.Critical(LogText(U8("Ignoring duplicate address: {addr}"), entryText));
        } else {
            list.push_back(address);
        }
    }
    return list;
}

// The list is parsed anew on each call, so its rejected entries are logged again with each retry.
bool TryBind(HTTPServerLogger& logger, const HTTPServerConfiguration& configuration,
             ServerSockets* sockets) {
    for (const IPAddressUnified& address :
         GetIPAddressListForBind(logger, configuration.bindAddressList.Ref())) {
        const std::string ip = AddressText(address);
        logger.Debug(LogText(U8("Opening socket with IP address: {ip}"), TextOf(ip)));
        // Caught per address, so one that is in use does not keep the others from opening. With
        // one of two addresses opened the result is true, and TryBindWithRetry then stops without
        // trying the other again.
        try {
            sockets->push_back(std::make_unique<ServerSocket>(address, configuration));
        } catch (...) {
            logger.Critical(LogText(U8("Can't listen on address [{ip}]: {msg}"), TextOf(ip),
                                    MakeDiagnosticMessage()));
        }
    }
    return !sockets->empty();
}

bool TryBindWithRetry(const HTTPServerConfiguration& configuration, const UnixPlatform::Event& stop,
                      ServerSockets* sockets) {
    // Supplies the real wait on the event; the overload taking a StopWait holds the loop, so the
    // pause can be replaced.
    return TryBindWithRetry(configuration, stop, sockets,
                            [](const UnixPlatform::Event& event, TimeInterval interval) {
                                return UnixPlatform::WaitForSingleEvent(event, interval);
                            });
}

bool TryBindWithRetry(const HTTPServerConfiguration& configuration, const UnixPlatform::Event& stop,
                      ServerSockets* sockets, const StopWait& wait) {
    for (;;) {
        HTTPServerLogger& logger = HTTPServerLogger::The();
        // Tried before the first look at the stop event, so even with the event already set one
        // attempt is made, and its success returns true.
        if (TryBind(logger, configuration, sockets)) return true;
        const auto port = MakeAsciiDecimalNumeral(configuration.port, 1);
        const auto seconds = MakeAsciiDecimalNumeral(std::uint32_t(cRetrySeconds), 1);
        logger.Critical(LogText(U8("Unable to start http server: socket may already be in use on "
                                   "port {p},  next retry in {x} seconds"),
                                TextOf(port.Bytes()), TextOf(seconds.Bytes())));
        // A false result from the wait means the interval passed without a stop, and the loop
        // tries again. When this returns false, `sockets` is empty, since TryBind fails only then.
        if (wait(stop, TimeInterval::Second() * cRetrySeconds)) return false;
    }
}
