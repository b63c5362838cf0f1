// The restart and shutdown commands, which only check and record their delay for the action
// manager to act on after the action, and the commands that declare that an action needs a
// restart or a login before its effect is complete.
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/actions/script/ArgParser.h"
#include "foundation/text/numerals/PointersToUint32.h"

#include <cstdint>
#include <string>
#include <string_view>

bool ActionShellCommand::RestartCommand(unsigned long& restartDelay, bool& restartHasDelay,
                                        bool skipRestart) {
    return RestartShutdown(restartDelay, restartHasDelay, skipRestart, true);
}

bool ActionShellCommand::ShutdownCommand(unsigned long& restartDelay, bool& restartHasDelay,
                                         bool skipRestart) {
    return RestartShutdown(restartDelay, restartHasDelay, skipRestart, false);
}

// The two commands differ only by their command type, which the running action records.
bool ActionShellCommand::RestartShutdown(unsigned long& restartDelay, bool& restartHasDelay,
                                         bool skipRestart, bool /*restart*/) {
    context.SaveChangedSites();
    // The action manager has taken type and delay from the stored script already.
    if (skipRestart) return true;
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    restartHasDelay = false;
    ArgParser arguments;
    const std::string_view first = arguments.GetFirstArg(substituted);
    if (first.empty()) return true;
    std::uint32_t delay = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(first.data());
    if (!PointersToUint32(bytes, bytes + first.size(), delay)) {
        LogEchoFailure("Invalid Delay", substituted);
        return false;
    }
    restartDelay = delay;
    restartHasDelay = true;
    return true;
}

bool ActionShellCommand::ActionRequiresRestartCommand() {
    ArgParser arguments;
    return context.ActionRequiresRestartCommand(commandArgument, adviceIndex, originId, arguments,
                                                commandType, loggingState);
}

bool ActionShellCommand::ActionMayRequireRestartCommand() {
    if (IsAnyRestartPending()) return ActionRequiresRestartCommand();
    LogEchoSuccess("No pending restart", commandArgument);
    return true;
}

// The need for a login is read from the script by the action manager; nothing is set here.
bool ActionShellCommand::ActionRequiresLoginCommand() {
    LogEchoSuccess(commandArgument);
    return true;
}
