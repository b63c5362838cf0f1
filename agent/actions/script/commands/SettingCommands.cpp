// The setting and administrator commands. "setting", "setting delete", "administrator add" and
// "administrator delete" hand the whole command to the evaluation context, which parses, writes
// and logs; the administrative-rights switch is written here.
#include "agent/actions/script/ActionShellCommand.h"

#include "agent/actions/context/ClientContextServices.h"
#include "agent/control/options/ActionLockTexts.h"
#include "agent/settings/NamedSettingStores.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <string>

DatedSettingWriter& ActionShellCommand::AgentSettings() {
    if (settingWriter != nullptr) return *settingWriter;
    static AgentSettingStoreWriter agentStore(UnixPlatform::ZELSettingStore());
    return agentStore;
}

bool ActionShellCommand::SettingCommand() {
    ArgParser arguments = argParser;
    return context.SettingCommand(commandArgument, arguments, LockWord(cActionLockSettingName),
                                  LockWord(cActionLockIndefiniteValue),
                                  LockWord(cActionLockUnlockedValue), adviceIndex, commandType,
                                  loggingState, sourceEncoding);
}

bool ActionShellCommand::SettingDeleteCommand() {
    ArgParser arguments = argParser;
    return context.SettingDeleteCommand(
        commandArgument, arguments, LockWord(cActionLockSettingName),
        LockWord(cActionLockIndefiniteValue), LockWord(cActionLockUnlockedValue), adviceIndex,
        commandType, loggingState, sourceEncoding);
}

bool ActionShellCommand::AdministratorAddCommand() {
    ArgParser arguments = argParser;
    return context.AdministratorAdd(commandArgument, arguments, adviceIndex, commandType,
                                    loggingState, sourceEncoding);
}

bool ActionShellCommand::AdministratorDeleteCommand() {
    ArgParser arguments = argParser;
    return context.AdministratorDelete(commandArgument, arguments, adviceIndex, commandType,
                                       loggingState, sourceEncoding);
}

bool ActionShellCommand::AdministrativeRightsEnableCommand() {
    return DoAdministrativeRightsEnable("enabled");
}

bool ActionShellCommand::AdministrativeRightsDisableCommand() {
    return DoAdministrativeRightsEnable("disabled");
}

bool ActionShellCommand::DoAdministrativeRightsEnable(std::string_view value) {
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    ArgParser arguments;
    if (arguments.GetFirstArg(substituted) != "on") {
        LogEchoFailure("Missing 'on' keyword", substituted);
        return false;
    }
    const std::string dateText(arguments.GetNextArg());
    if (dateText.empty()) {
        LogEchoFailure("Missing effective date", substituted);
        return false;
    }
    const Instant date(TextToTime(StdToUTF8Ref(dateText)));
    bool older = false;
    if (!AgentSettings().Set("Client", "__AdministrativeRights", value, date, older) && !older) {
        LogEchoFailure("Error writing setting to settings store", substituted);
        return false;
    }
    context.EvalResolveOperatorSites();
    LogEchoSuccess(substituted);
    return true;
}
