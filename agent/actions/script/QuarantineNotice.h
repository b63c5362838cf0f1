// QuarantineNotice: what the "quarantine" command hands relay selection: the mode and the
// channels that stay open while the computer is isolated. Integers are in the machine's order;
// an IPv4 address takes the first 4 bytes of the address in network order, the rest zero.
#pragma once

#include <cstdint>
#include <string>

class ArgParser;
class IPAddressUnified;

struct QuarantineChannel {
    static constexpr std::uint16_t ipv6 = 0x1, udp = 0x2, inbound = 0x4, outbound = 0x8;
    std::uint16_t flags;
    std::uint8_t address[16];
    std::uint16_t port;
};
static_assert(sizeof(QuarantineChannel) == 20);

struct QuarantineNotice {
    static constexpr std::uint32_t cMaxChannels = 768;
    // 0 isolation off; 1 isolated with the parent relay's channels added; 2 isolated with only
    // the listed channels.
    std::uint32_t mode;
    std::uint32_t count;
    QuarantineChannel channels[cMaxChannels];
};
static_assert(sizeof(QuarantineNotice) == 15368);

// Relay selection's callback for each address of the parent relay: `holder` is the notice. Adds
// inbound UDP, outbound TCP and inbound TCP channels for the address and port (with the IPv6 flag
// for an IPv6 address); -1 for a null holder or when they do not fit, else 0.
int AddChannelForParentRelayCallback(void* holder, const IPAddressUnified& address,
                                     std::uint16_t port);

// Why the arguments of "quarantine" were refused: the message, the text it is logged with and
// the command's exit code.
struct QuarantineArgumentsError {
    std::string message;
    std::string text;
    std::int32_t code = 0;
};

// Reads the mode word and the pairs of a direction word and a channel text ("port protocol
// address") that follow the product in `arguments` into `notice`, which is all zero before. With
// `undo` the mode is 0 whatever the word. False with `error` filled; the notice then holds the
// channels read so far, never more than its limit.
bool ReadQuarantineArguments(ArgParser& arguments, bool undo, QuarantineNotice& notice,
                             QuarantineArgumentsError& error);
