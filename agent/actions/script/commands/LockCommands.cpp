// The action lock commands "action lock until", "action lock indefinite" and "action unlock". Each
// writes the client's lock setting with an effective date, so that the newest command wins
// whatever order actions run in; all three are refused unless the lock controller is the console.
#include "agent/actions/script/ActionShellCommand.h"

#include "agent/actions/context/ClientContextServices.h"
#include "agent/control/options/ActionLockTexts.h"
#include "agent/settings/options/OptionCache.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <string>

namespace {

constexpr int cConsoleController = 1;
constexpr std::string_view cNotConsole = "Lock controller is not console";

} // namespace

bool ActionShellCommand::SetActionLockString(std::string_view value,
                                             std::string_view effectiveDate) {
    if (effectiveDate.empty()) return false;
    const Instant date(TextToTime(StdToUTF8Ref(effectiveDate)));
    bool older = false;
    bool written = false;
    try {
        written =
            AgentSettings().Set("Client", LockWord(cActionLockSettingName), value, date, older);
    } catch (...) {
        SetOptionChanged(cActionLockSettingName);
        throw;
    }
    SetOptionChanged(cActionLockSettingName);
    return written || older;
}

bool ActionShellCommand::ActionLockUntilCommand() {
    if (context.GetActionLockController() != cConsoleController) {
        LogEchoFailure(cNotConsole, commandArgument);
        return false;
    }
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    ArgParser arguments;
    const std::string expiration(arguments.GetFirstArg(substituted));
    const std::string effective(arguments.GetNextArg());
    if (expiration.empty() || effective.empty()) {
        LogEchoFailure("Missing expiration or effective dates", substituted);
        return false;
    }
    // Both are checked here; the expiration is stored as it was given.
    TextToTime(StdToUTF8Ref(expiration));
    TextToTime(StdToUTF8Ref(effective));
    if (!SetActionLockString(expiration, effective)) {
        LogEchoFailure("Error parsing or writing to registry", substituted);
        return false;
    }
    LogEchoSuccess(substituted);
    return true;
}

bool ActionShellCommand::SetActionLockCommand(std::string_view value) {
    if (context.GetActionLockController() != cConsoleController) {
        LogEchoFailure(cNotConsole, commandArgument);
        return false;
    }
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    ArgParser arguments;
    const std::string effective(arguments.GetFirstArg(substituted));
    if (!SetActionLockString(value, effective)) {
        LogEchoFailure("Failed setting action lock", substituted);
        return false;
    }
    LogEchoSuccess(substituted);
    return true;
}

bool ActionShellCommand::ActionLockIndefiniteCommand() {
    return SetActionLockCommand(LockWord(cActionLockIndefiniteValue));
}

bool ActionShellCommand::ActionUnlockCommand() {
    return SetActionLockCommand(LockWord(cActionLockUnlockedValue));
}
