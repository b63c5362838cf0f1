// The UDP notification listener: its socket, the drain of one pass, the framing of the
// persistent connection's stream and the dispatch of each message.
#include "agent/net/listener/ITListener.h"

#include "foundation/io/net/HostAddressResolver.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/SocketHelpers.h"
#include "foundation/io/net/UnifiedSockAddr.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr TimeInterval wolQuietTime = TimeInterval::Minute() * 5;
constexpr std::uint32_t variableHeaderSize = 21;
constexpr std::uint32_t wolfPacketSize = 146;
constexpr std::uint32_t magicPacketSize = 112;
constexpr std::uint32_t magicPacketWithPasswordSize = 120;
constexpr std::uint32_t commandSizeOneArgument = 21;
constexpr std::uint32_t commandSizeTwoArguments = 25;
constexpr std::uint8_t doneTrailer[4] = {'D', 'O', 'N', 'E'};

// Every line of the listener is a main-log line.
void LogLine(ListenerIOMan& ioMan, const std::string& line) {
    ioMan.ITListenerLog(EncodingCast<UStringRef<UTF8>>(line), false);
}

std::uint32_t GetFourBytes(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

bool EndsWithDone(ConstData message) {
    return message.Size() >= 4 && std::memcmp(message.End() - 4, doneTrailer, 4) == 0;
}

bool TokenIs(ConstData message, const char* token) {
    return message.Size() >= 5 && std::memcmp(message.Start(), token, 5) == 0;
}

// A fixed-length kind (`fixedLength` > 0) must have exactly that length; a variable one, framed
// as "ZEL13", must be 25 + T + D bytes long. Both end in "DONE".
bool HeaderMatches(ConstData message, std::uint32_t fixedLength, const char* token) {
    if (!TokenIs(message, token)) return false;
    if (fixedLength != 0) return message.Size() == fixedLength && EndsWithDone(message);
    if (message.Size() < variableHeaderSize) return false;
    const std::uint64_t total = std::uint64_t{commandSizeTwoArguments} +
                                GetFourBytes(message.Start() + 13) +
                                GetFourBytes(message.Start() + 17);
    return message.Size() == total && EndsWithDone(message);
}

// The text and data of a message framed as "ZEL13" into `command`.
void TakeTextAndData(ConstData message, ListenerCommand& command, bool keepText) {
    const std::uint32_t textLength = GetFourBytes(message.Start() + 13);
    const std::uint32_t dataLength = GetFourBytes(message.Start() + 17);
    const std::uint8_t* text = message.Start() + variableHeaderSize;
    const std::uint32_t used =
        std::min<std::uint32_t>(dataLength, static_cast<std::uint32_t>(ListenerCommand::dataSize));
    command.type = GetFourBytes(message.Start() + 9);
    command.argument1 = textLength;
    command.argument2 = used;
    command.sequence = GetFourBytes(message.Start() + 5);
    if (keepText) command.text.assign(reinterpret_cast<const char*>(text), textLength);
    std::memcpy(command.data.data(), text + textLength, used);
}

} // namespace

const char* ListenerStateName(int state) {
    static const char* const names[] = {"NotListening", "StartupFailed",   "InvalidSocket",
                                        "SocketError",  "BindFailed",      "IoctlFailed",
                                        "RecvFailed",   "ConnectionClosed"};
    if (state < 0 || state > ListenerErrorState::ConnectionClosed) return "Unknown";
    return names[state];
}

void ListenerErrorState::SetListenerErrorState(ListenerState state) {
    state_ = state;
    LogLine(ioMan_, std::string("ListenerState: ") + ListenerStateName(state));
}

ITListener::ITListener(ListenerIOMan& ioMan, ListenerConnectionServices& connection)
    : ioMan_(ioMan), connection_(connection), errorState_(ioMan) {}

ITListener::~ITListener() {
    errorState_.SetQuietly(ListenerErrorState::NotListening);
    ShutdownListener();
}

bool ITListener::ListenTo(std::uint16_t port, const ClientWOLForwardingParameters& parameters,
                          ResolveHostAddressesOrderingMode mode) {
    connection_.ResetPersistentConnection(sockets_);
    ShutdownListener();
    port_ = port;
    SetupListener(mode);
    InitializeWakeOnLan(parameters);
    return !sockets_.empty();
}

void ITListener::Shutdown() {
    ShutdownListener();
}

OpenedUDPSocket OpenUDPSocket(ResolveHostAddressesOrderingMode mode, std::uint16_t port,
                              ListenerErrorState::ListenerState& state) {
    OpenedUDPSocket opened;
    const bool combined = SocketHelpers::IsCombinedIPV6AndIPV4Stack() &&
                          mode != ResolveHostAddressesOrderingMode::OnlyIPV4;
    if (combined) mode = ResolveHostAddressesOrderingMode::OnlyIPV6;
    HostAddressResolver resolver(UStringRef<UTF8>(), port, mode, combined, AI_PASSIVE, IPPROTO_UDP,
                                 SOCK_DGRAM);
    SocketIPAddressList* list = nullptr;
    while (int family = resolver.GetAddressesForIPAddressFamily(list, true)) {
        if (list == nullptr) continue;
        for (SocketIPAddressNode* node = list->FirstNode(); node != nullptr;
             node = node->NextNode()) {
            if (node->Family() != AF_INET && node->Family() != AF_INET6) continue;
            const int fd = SocketHelpers::createASocketForMe(node->Family(), TimeInterval(0),
                                                             SOCK_DGRAM, IPPROTO_UDP, combined);
            if (fd == -1) {
                state = ListenerErrorState::InvalidSocket;
                continue;
            }
            if (bind(fd, node->SocketAddress(), node->Length()) != 0) {
                state = ListenerErrorState::BindFailed;
                SocketHelpers::CloseAnySocket(fd);
                continue;
            }
            int on = 1;
            if (ioctl(fd, FIONBIO, &on) != 0) {
                state = ListenerErrorState::IoctlFailed;
                SocketHelpers::CloseAnySocket(fd);
                continue;
            }
            // Only the last socket stays in use; the one it replaces is closed.
            if (opened.fd != -1) SocketHelpers::CloseAnySocket(opened.fd);
            opened.fd = fd;
            if (combined) {
                opened.combined = true;
            } else if (family == AF_INET6) {
                opened.ipv6 = true;
            } else {
                opened.ipv4 = true;
            }
        }
    }
    return opened;
}

bool SetupReachableListener(ResolveHostAddressesOrderingMode mode, std::uint16_t port, int& fd) {
    ListenerErrorState::ListenerState scratch = ListenerErrorState::NotListening;
    const OpenedUDPSocket opened = OpenUDPSocket(mode, port, scratch);
    fd = opened.fd;
    return opened.fd != -1;
}

void ITListener::SetupListener(ResolveHostAddressesOrderingMode mode) {
    int fd = -1;
    if (connection_.IsUDPListening()) {
        fd = connection_.CopyPersistentUDPListener();
        if (fd != -1) LogLine(ioMan_, "Setup Listener success: reusing existing socket.");
    }
    if (fd == -1) {
        ListenerErrorState::ListenerState state = ListenerErrorState::NotListening;
        const OpenedUDPSocket opened = OpenUDPSocket(mode, port_, state);
        fd = opened.fd;
        const char* line = opened.combined              ? "SetupListener success: IPV4/6"
                           : opened.ipv6 && opened.ipv4 ? "SetupListener success: IPV4 and IPV6"
                           : opened.ipv6                ? "SetupListener success: IPV6"
                           : opened.ipv4                ? "SetupListener success: IPV4"
                                                        : nullptr;
        if (line != nullptr) {
            LogLine(ioMan_, line);
        } else {
            errorState_.SetListenerErrorState(state);
            LogLine(ioMan_, "ShutdownListener");
        }
    }
    if (fd != -1) {
        sockets_.push_back(fd);
        connection_.CleanMulticastGroup(fd);
        connection_.JoinMulticastGroupIfNeeded(fd);
    }
    connection_.HandleConnection(sockets_, ioMan_);
}

void ITListener::ShutdownListener() {
    if (connection_.IsOpen()) connection_.ClosePersistentConnection(sockets_, 5);
    for (int fd : sockets_) {
        // The connection's socket is still listed while a new open that will replace it waits
        // (or a requested close waits for its step): it is the manager's to close.
        if (connection_.IsPersistentConnection(fd)) continue;
        connection_.CleanMulticastGroup(fd);
        SocketHelpers::CloseAnySocket(fd);
        LogLine(ioMan_, "ShutdownListener");
    }
    sockets_.clear();
    streamPending_.clear();
    streamFd_ = -1;
}

void ITListener::InitializeWakeOnLan(const ClientWOLForwardingParameters& parameters) {
    if (parameters.enabled) {
        wol_.Initialize(parameters, wolLogger_.Debug());
        wolLogger_.Configure(parameters.debugLogging, &ioMan_);
    } else {
        wol_.Disable();
        wolLogger_.Configure(false, &ioMan_);
    }
}

void ITListener::FailReceive() {
    errorState_.SetListenerErrorState(ListenerErrorState::RecvFailed);
    ShutdownListener();
}

void ITListener::GetPendingMessage(const Instant& now) {
    connection_.HandleConnection(sockets_, ioMan_);
    if (sockets_.empty()) return;
    if (wol_.Limiter().lastActivity > now) wol_.Limiter().lastActivity = now;
    if (!ProcessInputUDPMessages(now)) {
        FailReceive();
        return;
    }
    if (!WakeOnLanPass(now)) FailReceive();
}

bool ITListener::WakeOnLanPass(const Instant& now) {
    if (!wol_.IsForwarding()) return true;
    if (wol_.CleanupIfQuiet(now, wolQuietTime)) {
        wolLogger_.Log(now, ConstData("Inactivity timer cleanup."));
    }
    if (!wol_.Tick(now)) return true;
    BroadcastCommand packet;
    while (wol_.MoreWork(now, wolLogger_, packet)) {
        try {
            BroadcastWOLMessage(port_, packet);
        } catch (const BroadcastWOLError& error) {
            const std::string line =
                error.Message() + " (error code = " + std::to_string(error.Code()) + ")";
            wolLogger_.Log(now, ConstData(std::string_view(line)));
        } catch (...) {
            wolLogger_.Log(now, ConstData("Unknown error broadcasting WOL message"));
        }
        if (!ProcessInputUDPMessages(now)) return false;
    }
    return true;
}

bool ITListener::SkipDuplicateMessages(std::uint32_t sequence) {
    if (std::find(sequences_.begin(), sequences_.end(), sequence) != sequences_.end()) return true;
    if (sequences_.size() == 5) sequences_.pop_front();
    sequences_.push_back(sequence);
    return false;
}

namespace {

bool IsLinkLocalIPv6(const IPAddressUnified& address) {
    const ConstData bytes = address.AddressBytes();
    return address.isIPV6() && bytes.Start()[0] == 0xfe && (bytes.Start()[1] & 0xc0) == 0x80;
}

// A zone of decimal digits only, as a socket's scope number is written; none otherwise.
std::optional<std::uint32_t> ZoneNumber(ConstData zone) {
    if (zone.IsEmpty() || !std::all_of(zone.begin(), zone.end(), [](std::uint8_t byte) {
            return byte >= '0' && byte <= '9';
        }))
        return std::nullopt;
    std::uint32_t number = 0;
    if (TryReadAsciiDecimalNumeral(zone, number) != ReadNumeralResult::Success) return std::nullopt;
    return number;
}

std::string SystemInterfaceName(std::uint32_t index) {
    char name[IF_NAMESIZE] = {};
    return if_indextoname(index, name) != nullptr ? std::string(name) : std::string();
}

} // namespace

std::string PeerSenderText(const IPAddressUnified& sender,
                           const std::function<std::string(std::uint32_t)>& interfaceName) {
    const auto address =
        IPAddressToText(sender, false, enumIPAddressToTextFormat::Compressed, 0, false);
    std::string text(reinterpret_cast<const char*>(address.Bytes().Start()),
                     address.Bytes().Size());
    const ConstData zone = sender.isIPV6() ? sender.Zone() : ConstData();
    if (zone.IsEmpty()) return text;
    std::string zoneText(reinterpret_cast<const char*>(zone.Start()), zone.Size());
    if (const std::optional<std::uint32_t> number = ZoneNumber(zone);
        number && IsLinkLocalIPv6(sender)) {
        // A peer's address keeps at most this much of a zone: a longer name would be cut.
        const std::string name = interfaceName(*number);
        if (!name.empty() && name.size() <= IPAddressUnified::zoneSize) zoneText = name;
    }
    return text + "%" + zoneText;
}

std::string PeerSenderText(const IPAddressUnified& sender) {
    return PeerSenderText(sender, &SystemInterfaceName);
}

void ITListener::DispatchMessage(const Instant& now, ConstData message,
                                 const IPAddressUnified& sender, bool fromPersistentConnection) {
    ListenerCommand command;
    command.fromPersistentConnection = fromPersistentConnection;
    if (HeaderMatches(message, commandSizeOneArgument, "ZEL10")) {
        if (SkipDuplicateMessages(GetFourBytes(message.Start() + 5))) return;
        command.type = GetFourBytes(message.Start() + 9);
        if (command.type >= 30) return;
        command.argument1 = GetFourBytes(message.Start() + 13);
        command.sequence = GetFourBytes(message.Start() + 5);
        command.text = "UDP";
        ioMan_.ITListenerCommand(command);
        return;
    }
    if (HeaderMatches(message, commandSizeTwoArguments, "ZEL11")) {
        if (SkipDuplicateMessages(GetFourBytes(message.Start() + 5))) return;
        command.type = GetFourBytes(message.Start() + 9);
        command.argument1 = GetFourBytes(message.Start() + 13);
        command.argument2 = GetFourBytes(message.Start() + 17);
        command.sequence = GetFourBytes(message.Start() + 5);
        command.text = "UDP";
        ioMan_.ITListenerCommand(command);
        return;
    }
    if (HeaderMatches(message, 0, "ZEL13")) {
        if (SkipDuplicateMessages(GetFourBytes(message.Start() + 5))) return;
        TakeTextAndData(message, command, true);
        ioMan_.ITListenerCommand(command);
        return;
    }
    if (HeaderMatches(message, 0, "ZELVH")) {
        TakeTextAndData(message, command, false);
        const ConstData number(message.Start() + variableHeaderSize, command.argument1);
        // A notice whose number cannot be read is dropped like any malformed message.
        if (TryReadAsciiDecimalNumeral(number, command.argument1) != ReadNumeralResult::Success) {
            return;
        }
        command.text = PeerSenderText(sender);
        ioMan_.ITListenerCommand(command);
        return;
    }
    if (!wol_.IsForwarding()) return;
    if (HeaderMatches(message, wolfPacketSize, "ZEL12")) {
        const std::uint32_t identifier = GetFourBytes(message.Start() + 5);
        if (lastWolfIdentifier_ && *lastWolfIdentifier_ == identifier) return;
        IPSubnetUnified subnet;
        try {
            ConstData(message.Start() + 13, message.End()) >> subnet;
        } catch (const NonCanonicalSubnetAddress&) {
            // A subnet with host bits or an overlong prefix: the request is malformed.
            return;
        } catch (const SubnetPrefixLengthTooLarge&) {
            return;
        }
        lastWolfIdentifier_ = identifier;
        wol_.ProcessWolfPacket(now, GetFourBytes(message.Start() + 9), subnet,
                               GetFourBytes(message.Start() + 18), message.Start() + 22,
                               wolLogger_);
        return;
    }
    if (HeaderMatches(message, magicPacketSize, "ZELWo") ||
        HeaderMatches(message, magicPacketWithPasswordSize, "ZELWo")) {
        IPAddressUnified from = sender;
        from.unmapToIPV4();
        wol_.ProcessMagicPacket(now, from, message.Start() + 12, wolLogger_);
    }
}

// --- draining ---

namespace {

constexpr std::uint32_t streamFrameLimit = 1024;
constexpr char tokenStart[3] = {'Z', 'E', 'L'};

// Where the next possible token starts after the first byte of `rest` (a "ZEL" or, at the
// end, the start of one); the whole length when there is none.
std::uint32_t NextTokenStart(ConstData rest) {
    for (std::uint32_t at = 1; at < rest.Size(); ++at) {
        const std::uint32_t compared = std::min<std::uint32_t>(3, rest.Size() - at);
        if (std::memcmp(rest.Start() + at, tokenStart, compared) == 0) return at;
    }
    return rest.Size();
}

// The length a message at the start of `rest` declares: 0 while too few bytes are there to
// tell, nullopt when the bytes cannot start a message.
std::optional<std::uint64_t> DeclaredLength(ConstData rest) {
    const std::uint32_t compared = std::min<std::uint32_t>(3, rest.Size());
    if (std::memcmp(rest.Start(), tokenStart, compared) != 0) return std::nullopt;
    if (rest.Size() < 5) return 0;
    if (TokenIs(rest, "ZEL10")) return commandSizeOneArgument;
    if (TokenIs(rest, "ZEL11")) return commandSizeTwoArguments;
    if (TokenIs(rest, "ZEL12")) return wolfPacketSize;
    if (TokenIs(rest, "ZEL13") || TokenIs(rest, "ZELVH")) {
        if (rest.Size() < variableHeaderSize) return 0;
        return std::uint64_t{commandSizeTwoArguments} + GetFourBytes(rest.Start() + 13) +
               GetFourBytes(rest.Start() + 17);
    }
    if (TokenIs(rest, "ZELWo")) {
        if (rest.Size() < magicPacketSize) return 0;
        const bool shortForm = std::memcmp(rest.Start() + magicPacketSize - 4, doneTrailer, 4) == 0;
        return shortForm ? magicPacketSize : magicPacketWithPasswordSize;
    }
    return std::nullopt;
}

// The next message of the stream at the start of `rest`: its length, or 0 when it is not
// complete yet; `skip` is set instead when the bytes there cannot start a message.
std::uint32_t NextStreamMessage(ConstData rest, std::uint32_t& skip) {
    skip = 0;
    if (rest.IsEmpty()) return 0;
    const std::optional<std::uint64_t> length = DeclaredLength(rest);
    if (length && *length == 0) return 0;
    if (length && *length <= streamFrameLimit) {
        if (rest.Size() < *length) return 0;
        const ConstData message(rest.Start(), static_cast<std::size_t>(*length));
        if (EndsWithDone(message)) return message.Size();
    }
    skip = NextTokenStart(rest);
    return 0;
}

} // namespace

void ITListener::ReadStream(const Instant& now, int fd, ConstData bytes) {
    if (fd != streamFd_) streamPending_.clear();
    streamFd_ = fd;
    streamPending_.insert(streamPending_.end(), bytes.begin(), bytes.end());
    std::size_t position = 0;
    for (;;) {
        const ConstData rest(streamPending_.data() + position, streamPending_.size() - position);
        std::uint32_t skip = 0;
        const std::uint32_t length = NextStreamMessage(rest, skip);
        if (skip != 0) {
            position += skip;
            continue;
        }
        if (length == 0) break;
        // The dispatch may close the connection; the message is copied out first.
        const std::vector<std::uint8_t> message(rest.Start(), rest.Start() + length);
        position += length;
        DispatchMessage(now, ConstData(message.data(), message.size()), IPAddressUnified(), true);
    }
    streamPending_.erase(streamPending_.begin(),
                         streamPending_.begin() + static_cast<std::ptrdiff_t>(position));
}

ITListener::ReadResult ITListener::ReadOneSocket(const Instant& now, int fd) {
    if (connection_.IsPersistentConnection(fd)) {
        std::vector<std::uint8_t> bytes;
        const int read = connection_.ReadPersistentConnection(fd, bytes);
        if (read < 0) return ReadResult::DrainDone;
        if (read == 0) {
            streamPending_.clear();
            connection_.ClosePersistentConnection(sockets_, 3);
            return ReadResult::DrainDone;
        }
        ReadStream(now, fd, ConstData(bytes.data(), bytes.size()));
        return ReadResult::More;
    }
    std::uint8_t buffer[datagramSize];
    UnifiedSockAddr from{};
    socklen_t fromLength = sizeof from;
    const ssize_t received = recvfrom(fd, buffer, sizeof buffer, 0, &from.generic, &fromLength);
    if (received == 0) return ReadResult::DrainDone;
    if (received < 0) {
        if (errno == EAGAIN || errno == EMSGSIZE) return ReadResult::DrainDone;
        return ReadResult::Failed;
    }
    // Senders on the combined socket arrive IPv4-mapped; they are read in their IPv4 form.
    IPAddressUnified sender(from);
    sender.unmapToIPV4();
    DispatchMessage(now, ConstData(buffer, static_cast<std::size_t>(received)), sender);
    return ReadResult::More;
}

bool ITListener::ProcessInputUDPMessages(const Instant& now) {
    if (sockets_.empty()) return false;
    std::size_t next = 0;
    readable_.clear();
    for (;;) {
        if (next == readable_.size()) {
            next = 0;
            readable_.clear();
            polled_.clear();
            for (int fd : sockets_)
                polled_.push_back(pollfd{fd, POLLIN, 0});
            const int result = poll(polled_.data(), polled_.size(), 0);
            if (result == 0) return true;
            if (result == -1) return errno == EINTR;
            for (const pollfd& entry : polled_) {
                if (entry.revents != 0) readable_.push_back(entry.fd);
            }
            if (readable_.empty()) return false;
        }
        const int fd = readable_[next++];
        // A dispatch may have closed the persistent connection since the poll.
        if (std::find(sockets_.begin(), sockets_.end(), fd) == sockets_.end()) continue;
        const ReadResult result = ReadOneSocket(now, fd);
        if (result != ReadResult::More) return result == ReadResult::DrainDone;
    }
}

int ReadPlainPersistentConnection(int fd, std::vector<std::uint8_t>& bytes) {
    std::uint8_t buffer[ITListener::datagramSize];
    const ssize_t received = recv(fd, buffer, sizeof buffer, 0);
    if (received < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : 0;
    bytes.insert(bytes.end(), buffer, buffer + received);
    return static_cast<int>(received);
}
