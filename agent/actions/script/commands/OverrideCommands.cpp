// "override": keyword lines that set how the next "run" or "wait" starts its program (completion,
// run-as user, password, time-out and what happens at the time-out), then that command itself,
// run with them; and the action-wide time-out defaults taken from the agent's options.
#include "agent/actions/script/ActionShellCommand.h"

#include "agent/actions/process/ChildExecErrorReporter.h"
#include "agent/actions/process/UnixProcess.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "agent/settings/options/OptionCache.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"

#include <string>

namespace {

// _ZELClient_ActionManager_OverrideTimeoutSeconds and _ZELClient_ActionManager_OverrideDisposition.
constexpr NumericOptionId cOverrideTimeoutSecondsOption = 129;
constexpr StringOptionId cOverrideDispositionOption = 54;

// Logged in place of a password line, which is never logged itself.
constexpr std::string_view PASSWORD_DUMMY = "\"password=********\"";

ActionShellParser::CommandType g_overrideCommandType = 0;

std::string TrimmedLine(const std::string& text) {
    const ConstData trimmed = TrimAsciiWhitespace(ConstData(text));
    return std::string(reinterpret_cast<const char*>(trimmed.begin()), trimmed.Size());
}

bool IsPasswordLine(std::string_view line) {
    constexpr std::string_view keyword = "password";
    return line.size() >= keyword.size() &&
           Ascii::EqualIgnoringCase(ConstData(line.substr(0, keyword.size())), ConstData(keyword));
}

bool Among(Overrides::ValueEnum value, Overrides::ValueEnum first, Overrides::ValueEnum last) {
    return value >= first && value <= last;
}

} // namespace

void ActionShellCommand::SetGlobalOverrides() {
    const std::uint32_t seconds = GetOptionValueNumeric(cOverrideTimeoutSecondsOption);
    bool isSet = false;
    const std::string stored = UTF8ToStd(GetOptionValueString(cOverrideDispositionOption, isSet));
    bool terminate = false;
    if (isSet) {
        Overrides::ValueEnum value = Overrides::invalidValue;
        Overrides::GetDispositionValue(stored, value);
        terminate = value == Overrides::dispositionTerminate;
    }
    context.DebugMessage("Set global override timeout to: " + std::to_string(seconds) +
                         " ; global disposition action: " + (isSet ? stored : "abandon"));
    timeoutSeconds = seconds;
    terminateOnTimeout = terminate;
}

// Applies one keyword line (substituted) to `overrides`; the failure's message otherwise.
std::string_view ActionShellCommand::ApplyOverride(const std::string& line,
                                                   ProgramExecuteOverrides& overrides) {
    Overrides::KeywordEnum keyword = Overrides::noKeyword;
    Overrides::ValueEnum value = Overrides::invalidValue;
    std::string valueText;
    std::uint32_t number = 0;
    Overrides::Lookup(g_overrideCommandType, line, keyword, value, valueText, number);
    switch (keyword) {
    case Overrides::completion:
        if (!Among(value, Overrides::completionNone, Overrides::completionJob)) break;
        overrides.completion = value;
        return {};
    case Overrides::runas:
        if (!Among(value, Overrides::runasAgent, Overrides::runasLocalUser)) break;
        overrides.runas = value;
        return {};
    case Overrides::user:
        if (value != Overrides::userName && value != Overrides::userNoValue) break;
        overrides.user = value;
        if (value == Overrides::userName) overrides.userName = valueText;
        return {};
    case Overrides::password:
        if (!Among(value, Overrides::passwordRequired, Overrides::passwordSystem) &&
            value != Overrides::passwordQuoted)
            break;
        overrides.password = value;
        if (value == Overrides::passwordQuoted) overrides.passwordText = valueText;
        return {};
    case Overrides::timeoutSeconds:
        if (value != Overrides::timeoutValid) return InvalidOverrideCommandValue::fixedMessage;
        overrides.timeout = value;
        overrides.timeoutSeconds = number;
        timeoutSeconds = number;
        return {};
    case Overrides::disposition:
        if (!Among(value, Overrides::dispositionAbandon, Overrides::dispositionTerminate)) break;
        overrides.disposition = value;
        terminateOnTimeout = value == Overrides::dispositionTerminate;
        return {};
    default:
        return UnknownOverrideCommandKeyword::fixedMessage;
    }
    return UnknownOverrideCommandValue::fixedMessage;
}

bool ActionShellCommand::OverrideCommand(PortableThread*& thread, std::string& remainingScript,
                                         unsigned short& extraLines) {
    const std::string keyword(ArgParser().GetFirstArg(commandArgument, true));
    if (keyword.empty()) {
        LogEchoFailure(MissingOverrideDelimiter::fixedMessage, commandArgument);
        return false;
    }
    CommandType type = 0;
    if (!KeywordToCommandType(keyword, type)) type = 0;
    g_overrideCommandType = type;
    if (type != Overrides::cRunCommandType && type != Overrides::cWaitCommandType) {
        LogEchoFailure(UnknownOverrideCommand::fixedMessage, commandArgument);
        return false;
    }
    ProgramExecuteOverrides overrides;
    overrides.completion = type == Overrides::cWaitCommandType ? Overrides::completionProcess
                                                               : Overrides::completionNone;
    LogEchoSuccess(commandArgument);
    std::string_view rest(remainingScript);
    std::string line;
    while (true) {
        const std::string_view atLine = rest;
        if (!GetLine(rest, line)) {
            remainingScript = std::string(rest);
            LogEchoFailure(MissingOverrideCommandTerminator::fixedMessage, commandArgument);
            return false;
        }
        ++extraLines;
        const std::string trimmed = TrimmedLine(line);
        if (Overrides::EndOverrideBlock(trimmed, keyword)) {
            // The command line is counted again as it is read as the current command.
            --lineNumber;
            remainingScript = std::string(atLine);
            ClearCommandWaitOutcome();
            GetCommand(remainingScript);
            std::string substituted;
            if (!SubstituteArgument(substituted)) return false;
            ProgramExecuteAttributes attributes(overrides, substituted);
            const bool verdict = ProgramExecute(thread, attributes, substituted);
            // Only a block whose program is waited for has a clean-up of its own; a "wait" that
            // follows a block without one is cleaned up as a "wait".
            overrideBlockStarted = thread != nullptr;
            return verdict;
        }
        const std::string_view shown =
            IsPasswordLine(trimmed) ? PASSWORD_DUMMY : std::string_view(trimmed);
        std::string substituted;
        if (!RelevanceSubstitution::SubstituteStrings(
                trimmed, substituted, context.GetInspectorContext(),
                context.GetSetupTimerFunction(), context.GetUpdateProcessTableFlagFunction())) {
            remainingScript = std::string(rest);
            LogEchoSubstitutionFailure(shown);
            return false;
        }
        const std::string_view failure = ApplyOverride(substituted, overrides);
        const std::string_view logged =
            IsPasswordLine(trimmed) ? PASSWORD_DUMMY : std::string_view(substituted);
        if (!failure.empty()) {
            remainingScript = std::string(rest);
            LogEchoFailure(failure, logged);
            return false;
        }
        LogEchoSuccess(logged);
    }
}

bool ActionShellCommand::OverrideCommandCleanup() {
    overrideBlockStarted = false;
    if (g_overrideCommandType != Overrides::cRunCommandType &&
        g_overrideCommandType != Overrides::cWaitCommandType)
        return false;
    if (completion == Overrides::completionNone) return true;
    // A time-out here is an ordinary failure of the block: unlike a plain "wait", the block
    // leaves no time-out outcome for the running action.
    if (g_workerErrorUnix != workerNoError) {
        LogEchoFailure(WorkerErrorMakeString(g_workerErrorUnix, g_workerErrorNoUnix), g_logCmdLine);
        return false;
    }
    waitExitCode = g_exitCode;
    waitExitCodeValid = g_exitCodeValid;
    if (!g_exitCodeValid)
        LogEchoSuccess(g_logCmdLine);
    else
        LogEchoSuccess("Exit Code=" + std::to_string(g_exitCode), g_logCmdLine);
    return true;
}
