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

constexpr std::string_view cAbortReason =
    "Action ended while waiting for another process to complete";

} // namespace

// The command ids by name; qualified, since the class has names of its own (downloadAs).
namespace Command = ActionCommandTypes;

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
    case Command::deleteCommand:
        return Delete();
    case Command::copyCommand:
        return Copy();
    case Command::moveCommand:
        return Move();
    case Command::enableGathering:
        return EnableGatherCommand();
    case Command::pauseWhile:
        return PauseCommand(reexecute);
    case Command::runCommand:
        return Win32Command();
    case Command::waitCommand:
        return Win32CommandW(thread);
    case Command::download:
        return DownloadCommand(thread, plainDownload);
    case Command::appendfile:
        return AppendfileCommand();
    case Command::unsubscribe:
        return UnsubscribeCommand();
    case Command::siteForceEvaluation:
        return ReEvaluateCommand();
    case Command::continueIf:
        return ContinueIfCommand();
    case Command::restart:
        return RestartCommand(restartDelay, restartHasDelay, skipRestart);
    case Command::shutdownCommand:
        return ShutdownCommand(restartDelay, restartHasDelay, skipRestart);
    case Command::actionLockIndefinite:
        return ActionLockIndefiniteCommand();
    case Command::actionUnlock:
        return ActionUnlockCommand();
    case Command::actionLockUntil:
        return ActionLockUntilCommand();
    case Command::actionRequiresRestart:
        return ActionRequiresRestartCommand();
    case Command::actionMayRequireRestart:
        return ActionMayRequireRestartCommand();
    case Command::actionRequiresLogin:
        return ActionRequiresLoginCommand();
    case Command::actionParameterQuery:
        return ActionParameterObtainCommand();
    case Command::setting:
        return SettingCommand();
    case Command::settingDelete:
        return SettingDeleteCommand();
    case Command::administratorAdd:
        return AdministratorAddCommand();
    case Command::administratorDelete:
        return AdministratorDeleteCommand();
    case Command::administrativeRightsEnable:
        return AdministrativeRightsEnableCommand();
    case Command::administrativeRightsDisable:
        return AdministrativeRightsDisableCommand();
    case Command::relaySelect:
        return RelaySelectCommand();
    case Command::extract:
        return ExtractCommand();
    case Command::utility:
        return UtilityCommand();
    case Command::downloadAs:
        return DownloadCommand(thread, downloadAs);
    case Command::downloadNowAs:
        return DownloadCommand(thread, downloadNowAs);
    case Command::parameter:
        return ParameterCommand();
    case Command::createfileUntil:
        return CreateFileCommand(remainingScript, extraLines);
    case Command::prefetch:
        return PrefetchCommand();
    case Command::customSiteSubscribe:
        return CustomSiteAddCommand();
    case Command::customSiteUnsubscribe:
        return CustomSiteDeleteCommand();
    case Command::notifyClient:
        return NotifyClientCommand();
    case Command::exitCommand:
        return ExitCommand(remainingScript);
    case Command::overrideCommand:
        return OverrideCommand(thread, remainingScript, extraLines);
    case Command::folderCreate:
        return FolderCreate();
    case Command::folderDelete:
        return FolderDelete();
    case Command::actionLog:
        return ActionLoggingChange(1);
    case Command::actionLogAll:
        return ActionLoggingChange(0);
    case Command::clientRestart:
        return ClientRestartCommand(thread);
    case Command::actionUsesFileEncoding:
        return ActionUsesFileEncodingCommand();
    case Command::binaryNameDelete:
        return DeleteBin();
    case Command::binaryNameCopy:
        return CopyBin();
    case Command::binaryNameMove:
        return MoveBin();
    case Command::binaryNameFolderCreate:
        return FolderCreateBin();
    case Command::binaryNameFolderDelete:
        return FolderDeleteBin();
    case Command::quarantine:
        return DoQuarantine(reexecute);
    case Command::agentInterface:
        return SyncRemediation(reexecute);
    case Command::resetA2aAgent:
        return DoResetEdrAgent();
    case Command::pluginStore:
        return PluginStoreCommand();
    case Command::clientCertificateRefresh:
        return ClientRefreshCertificate();
    case Command::subscribe:
        return SubscribeCommand();
    case Command::siteGatherSchedulePublisher:
        context.SetScheduleOption(publisherSchedule, commandArgument, adviceIndex, commandType,
                                  loggingState);
        return true;
    case Command::siteGatherScheduleManual:
        context.SetScheduleOption(manualSchedule, commandArgument, adviceIndex, commandType,
                                  loggingState);
        return true;
    case Command::siteGatherScheduleDisable:
        context.SetScheduleOption(disabledSchedule, commandArgument, adviceIndex, commandType,
                                  loggingState);
        return true;
    case Command::siteGatherScheduleSeconds:
        return context.CustomScheduleCommand(commandArgument, adviceIndex, commandType,
                                             loggingState);
    case Command::setClock:
        return context.SyncToServerTime(commandArgument, adviceIndex, commandType, loggingState);
    case Command::archiveNow:
        return context.ArchiveCommand(commandArgument, adviceIndex, commandType, loggingState);
    default:
        // No handler: a command this agent does not carry out (or not yet), or a block-control
        // command that block control consumed before Execute.
        return false;
    }
}

bool ActionShellCommand::CleanUp() {
    if (overrideBlockStarted) return OverrideCommandCleanup();
    if (commandType == Command::waitCommand) return Win32CommandWCleanup();
    if (commandType == Command::clientRestart) return ClientRestartCommandCleanup();
    if (commandType == Command::download || commandType == Command::downloadAs ||
        commandType == Command::downloadNowAs)
        return DownloadCommandCleanup();
    if (commandType == Command::quarantine) {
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
