// ControlCommand: one command from the parent relay for the main loop, and the reasons for which
// a registration or relay selection is forced.
#pragma once

#include "relevance/inspectors/commands/ClientCommandID.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct ControlCommand {
    static constexpr std::size_t payloadSize = 384;

    ClientCommandID type = ClientCommandID::NoCommand;
    std::uint32_t argument1 = 0;
    std::uint32_t argument2 = 0;
    std::uint32_t argument3 = 0;
    // UTF-8.
    std::string text;
    // Filled by the listener; copied whole and never read here.
    std::array<std::uint8_t, payloadSize> payload{};
    // Read from the persistent connection's stream, which only the parent relay writes, rather
    // than from a datagram, which anyone may send.
    bool fromPersistentConnection = false;
};

enum class RegisterOrRelaySelectReason : std::int32_t {
    NoReasonSpecified = 0,
    UICommand = 1,
    ResendReportCommand = 2,
    RegisterCommand = 3,
    RelaySelectCommand = 4,
    ConnectionEvent = 5,
    ServerTimeSync = 6,
    ReportFailureLimit = 7,
    ServerIsUp = 8,
    BackwardClockShift = 9,
    IPAddressChanged = 10,
    ConfiguredInterval = 11,
    RelayNoLongerValid = 12,
    SettingChange = 13,
    ClientReset = 14,
    DuplicateActionSite = 15,
    NeedAuthenticationCertificate = 16,
    EpochChanged = 17,
};

// The debug-log text of `reason`; "No reason specified" for a value without one.
std::string_view GetRegisterOrRelaySelectReasonDescription(std::int32_t reason);
inline std::string_view
GetRegisterOrRelaySelectReasonDescription(RegisterOrRelaySelectReason reason) {
    return GetRegisterOrRelaySelectReasonDescription(static_cast<std::int32_t>(reason));
}
