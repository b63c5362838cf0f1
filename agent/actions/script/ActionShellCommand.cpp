// ActionShellCommand: the dispatch of the command types, the clean-up of waiting commands, the
// echo lines, the substitution every handler starts with, the conditions of if-blocks and the
// site-locked filter.
#include "agent/actions/script/ActionShellCommand.h"

#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/actions/script/QuarantineNotice.h"
#include "agent/control/log/AgentLog.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/charset/ProcessEncodings.h"

namespace {

std::string_view TextOf(ConstData bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

// The command types whose work is done elsewhere or not at all, and which therefore succeed here.
bool SucceedsWithoutWork(ActionShellParser::CommandType type) {
    using namespace ActionCommandTypes;
    // "//", and the prefetch block's commands, whose work is done before the action runs.
    return type == comment || (type >= beginPrefetchBlock && type <= executePrefetchPlugIn);
}

// The "site gather schedule" commands that set a schedule option.
constexpr ActionShellParser::CommandType cSchedulePublisher = 21;
constexpr ActionShellParser::CommandType cScheduleManual = 22;
constexpr ActionShellParser::CommandType cScheduleDisable = 23;
constexpr ActionShellParser::CommandType cScheduleSeconds = 24;
constexpr ActionShellParser::CommandType cSetClock = 27;
constexpr ActionShellParser::CommandType cArchiveNow = 46;
constexpr ActionShellParser::CommandType cQuarantine = 84;
constexpr ActionShellParser::CommandType cWait = 14;
constexpr ActionShellParser::CommandType cClientRestart = 82;
constexpr ActionShellParser::CommandType cOverride = 78;

constexpr std::string_view cAbortReason =
    "Action ended while waiting for another process to complete";

} // namespace

ActionShellCommand::ActionShellCommand(EvaluationContext& context, std::uint64_t actionId,
                                       std::uint32_t adviceIndex, std::uint64_t originId,
                                       const DownloadConfiguration& downloadConfiguration,
                                       DownloadList& downloadList,
                                       DravinSourceEncoding sourceEncoding)
    : actionId(actionId), downloadConfiguration(downloadConfiguration), downloadList(downloadList),
      sourceEncoding(sourceEncoding), adviceIndex(adviceIndex), originId(originId),
      context(context) {
    ResetParser();
    ResetShellCommand();
}

ActionShellCommand::~ActionShellCommand() = default;

void ActionShellCommand::ResetShellCommand() {
    context.Reset();
    commandType = 0;
    loggingState = 0;
    commandArgument.clear();
    appendFileCreated = false;
    appendSubstituting = false;
    writeUtf8Bom = false;
    suppressBom = false;
    waitExitCode = 0;
    waitExitCodeValid = false;
    timeoutOutcome = 0;
    fileEncoding = GetLocalEncoding();
    overrideBlockStarted = false;
    SetGlobalOverrides();
}

bool ActionShellCommand::Execute(PortableThread*& thread, bool& reexecute,
                                 unsigned long& restartDelay, bool& restartHasDelay,
                                 bool skipRestart, std::string& remainingScript,
                                 unsigned short& extraLines) {
    try {
        return Dispatch(thread, reexecute, restartDelay, restartHasDelay, skipRestart,
                        remainingScript, extraLines);
    } catch (...) {
        context.ActionError("Execute catch: " + commandArgument);
        return false;
    }
}

bool ActionShellCommand::Dispatch(PortableThread*& thread, bool& reexecute,
                                  unsigned long& restartDelay, bool& restartHasDelay,
                                  bool skipRestart, std::string& remainingScript,
                                  unsigned short& extraLines) {
    if (SucceedsWithoutWork(commandType)) return true;
    switch (commandType) {
    case 1:
        return Delete();
    case 2:
        return Copy();
    case 3:
        return Move();
    case 7:
        return EnableGatherCommand();
    case 8:
        return PauseCommand(reexecute);
    case 13:
        return Win32Command();
    case cWait:
        return Win32CommandW(thread);
    case 17:
        return DownloadCommand(thread, plainDownload);
    case 18:
        return AppendfileCommand();
    case 19:
        return UnsubscribeCommand();
    case 20:
        return ReEvaluateCommand();
    case 25:
        return ContinueIfCommand();
    case 28:
        return RestartCommand(restartDelay, restartHasDelay, skipRestart);
    case 29:
        return ShutdownCommand(restartDelay, restartHasDelay, skipRestart);
    case 30:
        return ActionLockIndefiniteCommand();
    case 31:
        return ActionUnlockCommand();
    case 32:
        return ActionLockUntilCommand();
    case 33:
        return ActionRequiresRestartCommand();
    case 34:
        return ActionMayRequireRestartCommand();
    case 35:
        return ActionRequiresLoginCommand();
    case 36:
        return ActionParameterObtainCommand();
    case 37:
        return SettingCommand();
    case 38:
        return SettingDeleteCommand();
    case 39:
        return AdministratorAddCommand();
    case 40:
        return AdministratorDeleteCommand();
    case 41:
        return AdministrativeRightsEnableCommand();
    case 42:
        return AdministrativeRightsDisableCommand();
    case 45:
        return RelaySelectCommand();
    case 47:
        return ExtractCommand();
    case 48:
        return UtilityCommand();
    case 49:
        return DownloadCommand(thread, downloadAs);
    case 50:
        return DownloadCommand(thread, downloadNowAs);
    case 55:
        return ParameterCommand();
    case 56:
        return CreateFileCommand(remainingScript, extraLines);
    case 57:
        return PrefetchCommand();
    case 58:
        return CustomSiteAddCommand();
    case 59:
        return CustomSiteDeleteCommand();
    case 68:
        return NotifyClientCommand();
    case 75:
        return ExitCommand(remainingScript);
    case cOverride:
        return OverrideCommand(thread, remainingScript, extraLines);
    case 76:
        return FolderCreate();
    case 77:
        return FolderDelete();
    case 79:
        return ActionLoggingChange(1);
    case 80:
        return ActionLoggingChange(0);
    case cClientRestart:
        return ClientRestartCommand(thread);
    case 83:
        return ActionUsesFileEncodingCommand();
    case 87:
        return DeleteBin();
    case 88:
        return CopyBin();
    case 89:
        return MoveBin();
    case 90:
        return FolderCreateBin();
    case 91:
        return FolderDeleteBin();
    case cQuarantine:
        return DoQuarantine(reexecute);
    case 85:
        return SyncRemediation(reexecute);
    case 86:
        return DoResetEdrAgent();
    case 94:
        return PluginStoreCommand();
    case 95:
        return ClientRefreshCertificate();
    case 96:
        return SubscribeCommand();
    case cSchedulePublisher:
        context.SetScheduleOption(publisherSchedule, commandArgument, adviceIndex, commandType,
                                  loggingState);
        return true;
    case cScheduleManual:
        context.SetScheduleOption(manualSchedule, commandArgument, adviceIndex, commandType,
                                  loggingState);
        return true;
    case cScheduleDisable:
        context.SetScheduleOption(disabledSchedule, commandArgument, adviceIndex, commandType,
                                  loggingState);
        return true;
    case cScheduleSeconds:
        return context.CustomScheduleCommand(commandArgument, adviceIndex, commandType,
                                             loggingState);
    case cSetClock:
        return context.SyncToServerTime(commandArgument, adviceIndex, commandType, loggingState);
    case cArchiveNow:
        return context.ArchiveCommand(commandArgument, adviceIndex, commandType, loggingState);
    default:
        // No handler: a command this agent does not carry out (or not yet), or a block-control
        // command that block control consumed before Execute.
        return false;
    }
}

bool ActionShellCommand::CleanUp() {
    if (overrideBlockStarted) return OverrideCommandCleanup();
    if (commandType == cWait) return Win32CommandWCleanup();
    if (commandType == cClientRestart) return ClientRestartCommandCleanup();
    if (commandType == 17 || commandType == 49 || commandType == 50)
        return DownloadCommandCleanup();
    if (commandType == cQuarantine) {
        // Whatever the quarantine's outcome, the agent's pause of relay selection and the rest
        // ends with its command.
        context.SetA2aQuarantinePending(false);
        context.DebugMessage(
            "Resuming relay select, registration, reporting, and gather after quarantine.");
    }
    return true;
}

bool ActionShellCommand::SubstituteArgument(std::string& out) {
    out.clear();
    if (RelevanceSubstitution::SubstituteStrings(
            commandArgument, out, context.GetInspectorContext(), context.GetSetupTimerFunction(),
            context.GetUpdateProcessTableFlagFunction()))
        return true;
    LogEchoSubstitutionFailure(commandArgument);
    return false;
}

bool ActionShellCommand::EvaluateCondition(const std::string& condition) {
    std::string result;
    if (!RelevanceSubstitution::SubstituteStrings(condition, result, context.GetInspectorContext(),
                                                  context.GetSetupTimerFunction(),
                                                  context.GetUpdateProcessTableFlagFunction()))
        throw SubstitutionError(lineNumber);
    return Ascii::EqualIgnoringCase(TrimAsciiWhitespace(ConstData(result)), ConstData("true"));
}

bool ActionShellCommand::ShellCommandsAllowedInSiteLockedMode(std::string_view script) {
    return ShellCommandsAllowed(script);
}

bool ActionShellCommand::ShellCommandsAllowed(std::string_view script) {
    ActionShellParser reader;
    std::string_view rest = TextOf(TrimLeadingAsciiWhitespace(ConstData(script)));
    while (!rest.empty()) {
        const CommandTable* row = reader.FindCommand(rest);
        if (row == nullptr || row->allowedInSiteLockedMode == 0) return false;
        const std::size_t end = rest.find_first_of("\r\n");
        rest = end == std::string_view::npos
                   ? std::string_view()
                   : TextOf(TrimLeadingAsciiWhitespace(ConstData(rest.substr(end))));
    }
    return true;
}

void ActionShellCommand::LogEchoStarted(std::string_view text) {
    if (Log* log = context.GetLog())
        log->BaseLogEchoStarted(text, adviceIndex, static_cast<int>(commandType), loggingState);
}

void ActionShellCommand::LogEchoSuccess(std::string_view text) {
    if (Log* log = context.GetLog())
        log->BaseLogEchoSuccess(text, adviceIndex, static_cast<int>(commandType), loggingState);
}

void ActionShellCommand::LogEchoSuccess(std::string_view detail, std::string_view text) {
    if (Log* log = context.GetLog())
        log->BaseLogEchoSuccess(detail, text, adviceIndex, static_cast<int>(commandType),
                                loggingState);
}

void ActionShellCommand::LogEchoPaused(std::string_view text) {
    if (Log* log = context.GetLog())
        log->BaseLogEchoPaused(text, adviceIndex, static_cast<int>(commandType), loggingState);
}

void ActionShellCommand::LogEchoNotPaused(std::string_view text) {
    if (Log* log = context.GetLog())
        log->BaseLogEchoNotPaused(text, adviceIndex, static_cast<int>(commandType), loggingState);
}

void ActionShellCommand::LogEcho(std::string_view status, std::string_view text) {
    if (Log* log = context.GetLog())
        log->BaseLogEcho(status, text, adviceIndex, static_cast<int>(commandType), loggingState);
}

void ActionShellCommand::LogEchoFailure(std::string_view reason, std::string_view text) {
    context.LogEchoFailure(reason, text, adviceIndex, commandType, loggingState);
}

void ActionShellCommand::LogEchoSubstitutionFailure(std::string_view text) {
    context.LogEchoSubstitutionFailure(text, adviceIndex, commandType, loggingState);
}

void ActionShellCommand::LogEchoAbortFailure() {
    LogEchoFailure(cAbortReason, commandArgument);
}

bool ActionShellCommand::UTF8ToLocal(UStringRef<UTF8> text, std::string& out,
                                     const char* converter) {
    return context.UTF8ToLocal(text, out, converter);
}

bool ActionShellCommand::UTF8ToZqv(UStringRef<UTF8> text, std::string& out, const char* converter) {
    return context.UTF8ToZqv(text, out, converter);
}

bool ActionShellCommand::ZqvToUTF8(std::string_view text, std::string& out, const char* converter) {
    return context.ZqvToUTF8(text, out, converter);
}

bool ActionShellCommand::LocalToUTF8(std::string_view text, std::string& out,
                                     const char* converter) {
    return context.LocalToUTF8(text, out, converter);
}
