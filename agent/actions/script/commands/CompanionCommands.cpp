// The commands that talk to the local companion agent: "quarantine" isolates the computer's
// network (or lifts the isolation) and "agent interface" passes an instruction through; both
// send their request and are called again on later passes until the companion answers.
// "reset a2a agent" asks the companion to reset.
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/actions/script/QuarantineNotice.h"

#include "agent/actions/process/UnixProcess.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int cNoAnswerYet = -1024;
constexpr std::int32_t cNoSession = -1025;
constexpr std::int32_t cSyntaxError = -1030;
constexpr std::int32_t cTooManyChannels = -1032;
constexpr std::string_view cResuming =
    "Resuming relay select, registration, reporting, and gather after quarantine.";
constexpr std::string_view cSuccess = "GetQuarantineResponse returned success";

// The quarantine exchange: 0 idle, 1 first request sent, 2 first request failed (the undo
// follows), 3 undo sent. One exchange at a time in the process.
int QuarantineLoopState = 0;
std::int32_t s_QuarantineFirstPassResult = 0;
std::uint32_t s_QuarantineFirstPassMode = 0;
std::string s_QuarantineFirstPassErrorMessage;

bool StartsWithoutCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           Ascii::EqualIgnoringCase(ConstData(text.substr(0, prefix.size())), ConstData(prefix));
}

void AdvanceLoopState() {
    if (QuarantineLoopState < 3) ++QuarantineLoopState;
}

void AddChannel(QuarantineNotice& notice, std::uint16_t flags, const IPAddressUnified& address,
                std::uint16_t port) {
    QuarantineChannel& channel = notice.channels[notice.count++];
    channel.flags = flags;
    std::memset(channel.address, 0, sizeof channel.address);
    const ConstData bytes = address.AddressBytes();
    if (address.isIPV6())
        std::memcpy(channel.address, bytes.begin(), 16);
    else
        std::memcpy(channel.address, bytes.begin() + 12, 4);
    channel.port = port;
}

// The channel text "port protocol address" into `notice`; the failure's message otherwise.
std::string ReadChannel(std::string_view text, std::uint16_t flags, QuarantineNotice& notice) {
    ArgParser parts;
    const std::string port(parts.GetFirstArg(text));
    const std::string protocol(parts.GetNextArg());
    const std::string addressText(parts.GetNextArg());
    std::uint32_t number = 0;
    bool portGood = !port.empty() && port.size() <= 6 &&
                    port.find_first_not_of("0123456789") == std::string::npos;
    if (portGood) {
        number = static_cast<std::uint32_t>(std::stoul(port));
        portGood = (number != 0 || port == "0") && number <= 65535;
    }
    if (!portGood) return "Illegal Port value.";
    if (StartsWithoutCase(protocol, "udp"))
        flags |= QuarantineChannel::udp;
    else if (!StartsWithoutCase(protocol, "tcp"))
        return "Unrecognized protocol. ";
    if (addressText.empty() || !IPAddressUnified::isThisAnIPAddress(StdToUTF8Ref(addressText)))
        return "Unrecognized address format.";
    const IPAddressUnified address = TextToIPAddress(ConstData(addressText));
    if (address.isIPV6()) flags |= QuarantineChannel::ipv6;
    if (notice.count + 1 >= QuarantineNotice::cMaxChannels)
        return "Number of Control Channels exceeded.";
    AddChannel(notice, flags, address, static_cast<std::uint16_t>(number));
    return {};
}

} // namespace

bool ReadQuarantineArguments(ArgParser& arguments, bool undo, QuarantineNotice& notice,
                             QuarantineArgumentsError& error) {
    const auto fail = [&](std::string message, std::string text, std::int32_t code) {
        error = QuarantineArgumentsError{std::move(message), std::move(text), code};
        return false;
    };
    const std::string mode(arguments.GetNextArg(true));
    if (undo || StartsWithoutCase(mode, "-off"))
        notice.mode = 0;
    else if (StartsWithoutCase(mode, "-all"))
        notice.mode = 2;
    else if (StartsWithoutCase(mode, "-tarnel"))
        notice.mode = 1;
    else
        return fail("Unrecognized mode type. ", mode, cSyntaxError);
    while (true) {
        const std::string direction(arguments.GetNextArg());
        if (direction.empty()) return true;
        std::uint16_t flags = 0;
        if (StartsWithoutCase(direction, "in"))
            flags = QuarantineChannel::inbound;
        else if (StartsWithoutCase(direction, "out"))
            flags = QuarantineChannel::outbound;
        else
            return fail("Unrecognized direction. ", direction, cSyntaxError);
        const std::string channel(arguments.GetNextArg());
        const std::string failure = ReadChannel(channel, flags, notice);
        if (failure.empty()) continue;
        if (failure == "Number of Control Channels exceeded.")
            return fail(failure, channel, cTooManyChannels);
        return fail(failure, channel, cSyntaxError);
    }
}

int AddChannelForParentRelayCallback(void* holder, const IPAddressUnified& address,
                                     std::uint16_t port) {
    if (holder == nullptr) return -1;
    auto& notice = *static_cast<QuarantineNotice*>(holder);
    if (notice.count + 3 > QuarantineNotice::cMaxChannels) return -1;
    const std::uint16_t family = address.isIPV6() ? QuarantineChannel::ipv6 : 0;
    AddChannel(notice, QuarantineChannel::inbound | QuarantineChannel::udp | family, address, port);
    AddChannel(notice, QuarantineChannel::outbound | family, address, port);
    AddChannel(notice, QuarantineChannel::inbound | family, address, port);
    return 0;
}

void ActionShellCommand::ResetAllDoQuarantineStates() {
    QuarantineLoopState = 0;
    context.SetA2aQuarantinePending(false);
    context.DebugMessage(cResuming);
    s_QuarantineFirstPassErrorMessage.clear();
}

bool ActionShellCommand::QuarantineFailure(std::string_view reason, std::string_view text,
                                           std::int32_t code) {
    LogEchoFailure(reason, text);
    QuarantineLoopState = 0;
    SetValidWaitExitCode(code);
    return false;
}

bool ActionShellCommand::DoQuarantine(bool& reexecute) {
    ClearCommandWaitOutcome();
    if (QuarantineLoopState == 1 || QuarantineLoopState == 3) return AwaitQuarantine(reexecute);
    std::string substituted;
    if (!SubstituteArgument(substituted)) {
        SetValidWaitExitCode(cSyntaxError);
        return false;
    }
    if (QuarantineLoopState == 0) s_QuarantineFirstPassResult = 0;
    quarantineCommandLine = substituted;
    ArgParser arguments;
    const std::string product(arguments.GetFirstArg(substituted));
    if (product.empty()) return QuarantineFailure("Missing data", substituted, cSyntaxError);
    if (!context.FoundMatchedSession(product))
        return QuarantineFailure("Unrecognized Product ID. ", product, cNoSession);
    const std::size_t at = substituted.find(product) + product.size() + 1;
    std::string request =
        "quarantine " + (at < substituted.size() ? substituted.substr(at) : std::string());
    auto notice = std::make_unique<QuarantineNotice>();
    std::memset(notice.get(), 0, sizeof(QuarantineNotice));
    QuarantineArgumentsError error;
    if (!ReadQuarantineArguments(arguments, QuarantineLoopState == 2, *notice, error))
        return QuarantineFailure(error.message, error.text, error.code);
    if (notice->mode == 0) request = "quarantine -off";
    if (QuarantineLoopState == 0) s_QuarantineFirstPassMode = notice->mode;
    context.DebugMessage("Toggling quarantine mode. Temporarily pausing relay select, "
                         "registration, reporting, and gather.");
    AdvanceLoopState();
    lastQuarantineNotice = std::move(notice);
    const int result = context.DoSendQuarantineNotice(lastQuarantineNotice.get(),
                                                      &AddChannelForParentRelayCallback, request);
    if (result != 0) {
        reexecute = false;
        SetValidWaitExitCode(result);
        ResetAllDoQuarantineStates();
        LogEchoFailure("RX SendQuarantineNotice() returned " + std::to_string(result),
                       quarantineCommandLine);
        return false;
    }
    reexecute = true;
    return true;
}

bool ActionShellCommand::AwaitQuarantine(bool& reexecute) {
    int result = 0;
    int mode = 0;
    const int answer = context.DoGetQuarantineResponse(result, mode);
    if (answer == cNoAnswerYet) {
        reexecute = true;
        return true;
    }
    reexecute = false;
    if (answer != 0) {
        LogEchoFailure("GetQuarantineResponse() Transport Failure: " + std::to_string(answer),
                       quarantineCommandLine);
        SetValidWaitExitCode(answer);
        ResetAllDoQuarantineStates();
        context.ForceRelaySelectCommand();
        return false;
    }
    if (result != 0 && QuarantineLoopState == 1) {
        s_QuarantineFirstPassResult = result;
        s_QuarantineFirstPassErrorMessage = "GetQuarantineResponse() Agent Failure: result " +
                                            std::to_string(result) + ", mode " +
                                            std::to_string(mode);
        if (s_QuarantineFirstPassMode == 0 || mode == 0) {
            AdvanceLoopState();
            reexecute = true;
            return true;
        }
    }
    if (result == 0 && !(QuarantineLoopState == 3 && s_QuarantineFirstPassMode != 0)) {
        LogEchoSuccess(cSuccess, quarantineCommandLine);
        ResetAllDoQuarantineStates();
        context.ForceRelaySelectCommand();
        return true;
    }
    if (result == 0)
        context.DebugMessage("DoQuarantine second pass status:" + std::string(cSuccess));
    const std::string message = s_QuarantineFirstPassErrorMessage;
    SetValidWaitExitCode(s_QuarantineFirstPassResult);
    ResetAllDoQuarantineStates();
    LogEchoFailure(message, quarantineCommandLine);
    context.ForceRelaySelectCommand();
    return false;
}

bool ActionShellCommand::SyncRemediation(bool& reexecute) {
    reexecute = passthroughWaiting;
    if (passthroughWaiting) {
        int status = 0;
        std::string text;
        const int answer = context.GetPassthroughResponse(status, text);
        if (answer == cNoAnswerYet) return true;
        passthroughWaiting = false;
        reexecute = false;
        if (answer != 0) {
            LogEchoFailure("GetPassthroughResponse Transport Failure: " + text, commandArgument);
            SetValidWaitExitCode(answer);
            return false;
        }
        if (status != 0) {
            LogEchoFailure("GetPassthroughResponse Agent Failure: " + text, commandArgument);
            SetValidWaitExitCode(status);
            return false;
        }
        LogEchoSuccess("GetPassthroughResponse returned success: " + text, commandArgument);
        return true;
    }
    std::string substituted;
    if (!SubstituteArgument(substituted)) {
        SetValidWaitExitCode(cSyntaxError);
        return false;
    }
    ArgParser arguments;
    const std::string product(arguments.GetFirstArg(substituted));
    if (product.empty() || !context.FoundMatchedSession(product)) {
        LogEchoFailure("No session for this client product identifier", substituted);
        SetValidWaitExitCode(cNoSession);
        return false;
    }
    const std::string payload(arguments.Rest());
    const int sent = context.SendPassthroughNotice(payload, false);
    if (sent != 0) {
        LogEchoFailure("SyncRemediation SendPassthroughNotice returned " + std::to_string(sent),
                       substituted);
        reexecute = false;
        SetValidWaitExitCode(sent);
        return false;
    }
    LogEchoSuccess("SendPassthroughNotice returned success", substituted);
    passthroughWaiting = true;
    reexecute = true;
    return true;
}

bool ActionShellCommand::DoResetEdrAgent() {
    context.ResetA2AAgent();
    return true;
}
