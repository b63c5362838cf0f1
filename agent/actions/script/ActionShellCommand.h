// ActionShellCommand: executes the commands of one action script. The running action lets the
// parser that this object is take the next line off the remaining script, passes it through
// block control, and calls Execute, which picks the handler by the command type and answers its
// verdict: true when the script goes on, false when the action fails at this command. A command
// that waits starts a worker thread and returns at once; once the thread has finished the running
// action calls CleanUp, whose verdict is the command's.
//
// Handlers report through echo lines of the action log (the evaluation context's log, with the
// advice index, the command type and the logging state) and record failures in the context's
// last-error record. A type without a handler here answers false without an echo line: the
// commands this agent does not carry out, and those whose handlers live elsewhere.
//
// The conditions of "if" and "elseif" are relevance: the condition text is substituted in the
// action's context and holds when the result, trimmed, is "true" in any case.
#pragma once

#include "agent/actions/context/EvaluationContext.h"
#include "agent/actions/process/Overrides.h"
#include "agent/actions/script/ActionShellParser.h"
#include "foundation/core/time/Instant.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class ChildExecErrorReporter;
class DatedSettingWriter;
class DownloadConfiguration;
class DownloadList;
class PortableThread;
class ProgramExecuteAttributes;
struct QuarantineNotice;

class SubstitutedLine;

class ActionShellCommand : public ActionShellParser {
public:
    // The download configuration and list are the action's; the object keeps references to the
    // context and them, which must outlive it.
    ActionShellCommand(EvaluationContext& context, std::uint64_t actionId,
                       std::uint32_t adviceIndex, std::uint64_t originId,
                       const DownloadConfiguration& downloadConfiguration,
                       DownloadList& downloadList, DravinSourceEncoding sourceEncoding);
    ~ActionShellCommand() override;

    // The per-action state from the start: the context's Reset, no command, logging state 0,
    // the file flags clear, the local encoding for written files.
    void ResetShellCommand();

    // Runs the current command. `thread` receives the worker of a command that waits;
    // `reexecute` asks to run the same command again later; `restartDelay`, `restartHasDelay` and
    // `skipRestart` belong to restart and shutdown; `remainingScript` is the script after the
    // current line, which block commands consume further, adding to `extraLines`. Any exception
    // that escapes a handler is the action error "Execute catch: " and the argument text, and
    // the command fails.
    bool Execute(PortableThread*& thread, bool& reexecute, unsigned long& restartDelay,
                 bool& restartHasDelay, bool skipRestart, std::string& remainingScript,
                 unsigned short& extraLines);
    // Finishes the asynchronous command of the current type after its thread ended.
    bool CleanUp();

    // Substitutes the argument text into `out` as every handler does first; on failure writes the
    // substitution failure echo with the unsubstituted text and answers false.
    bool SubstituteArgument(std::string& out);
    // Substitutes relevance in `line` for a text that is kept whole (written, then echoed): made
    // in `scratch`, an unnamed file of the action's folder read back mapped, so that a large
    // value is not held twice, or in `held` where that file cannot be made or written. `text`
    // views the result. False, without an echo, when the substitution fails.
    bool SubstituteLine(std::string_view line, SubstitutedLine& scratch, std::string& held,
                        std::string_view& text);

    bool EvaluateCondition(const std::string& condition) override;

    // True when every command line of `script` starts with a keyword allowed in site-locked mode
    // (blank lines and leading white space aside; an empty script is allowed).
    static bool ShellCommandsAllowedInSiteLockedMode(std::string_view script);
    static bool ShellCommandsAllowed(std::string_view script);

    void SetAdviceIndex(std::uint32_t index) { adviceIndex = index; }
    void SetValidWaitExitCode(std::int32_t code) {
        waitExitCode = code;
        waitExitCodeValid = true;
    }

    // Echo lines of the current command.
    void LogEchoStarted(std::string_view text);
    void LogEchoSuccess(std::string_view text);
    void LogEchoSuccess(std::string_view detail, std::string_view text);
    // Written once for a run of pauses: success, not-paused and failure lines end the run.
    void LogEchoPaused(std::string_view text);
    void LogEchoNotPaused(std::string_view text);
    void LogEcho(std::string_view status, std::string_view text);
    void LogEchoFailure(std::string_view reason, std::string_view text);
    void LogEchoSubstitutionFailure(std::string_view text);
    // The failure of a command whose action ended while it waited for its worker.
    void LogEchoAbortFailure();
    const std::string& GetLastErrorMessage() { return context.GetLastErrorMessage(); }

    // The context's conversions.
    bool UTF8ToLocal(UStringRef<UTF8> text, std::string& out, const char* converter);
    bool UTF8ToZqv(UStringRef<UTF8> text, std::string& out, const char* converter);
    bool ZqvToUTF8(std::string_view text, std::string& out, const char* converter);
    bool LocalToUTF8(std::string_view text, std::string& out, const char* converter);

    // The file and folder commands. A path starting with "/" is absolute, any other is taken in
    // `actionFolder`; the logging form of an empty path is "<no path>".
    FileLocation ActionLocation(std::string_view path) const;
    FileLocation ActionLocation(UStringRef<Binary8Bit> path) const;
    std::string ActionLocationPathForLogging(std::string_view path) const;
    std::string ActionLocationPathForLogging(UStringRef<Binary8Bit> path) const;
    // Every byte a hexadecimal digit and an even count; else the failure echo with `text`.
    bool ValidateHexArg(std::string_view arg, std::string_view where, std::string_view text);
    bool Delete();
    bool Copy();
    bool Move();
    bool FolderCreate();
    bool FolderDelete();
    bool DeleteBin();
    bool CopyBin();
    bool MoveBin();
    bool FolderCreateBin();
    bool FolderDeleteBin();

    // "run", "wait" and its clean-up, and the start of an override block's program.
    bool Win32Command();
    bool Win32CommandW(PortableThread*& thread);
    bool Win32CommandWCleanup();
    bool ProgramExecute(PortableThread*& thread, ProgramExecuteAttributes& attributes,
                        std::string_view line);
    bool checkWin32CommandChildExecStatus(ChildExecErrorReporter& reporter, std::string_view text);

    // The download commands: 0 "download", 1 "download as", 2 "download now as".
    enum DownloadCommandType { plainDownload = 0, downloadAs = 1, downloadNowAs = 2 };
    bool DownloadCommand(PortableThread*& thread, DownloadCommandType type);
    bool DownloadCommandCleanup();
    bool PrefetchCommand();

    // "restart" and "shutdown": the changed sites saved, then, unless `skipRestart`, the optional
    // first argument read as a delay in seconds into `restartDelay` (`restartHasDelay` tells
    // whether one was given); anything else there fails with "Invalid Delay".
    bool RestartCommand(unsigned long& restartDelay, bool& restartHasDelay, bool skipRestart);
    bool ShutdownCommand(unsigned long& restartDelay, bool& restartHasDelay, bool skipRestart);
    bool RestartShutdown(unsigned long& restartDelay, bool& restartHasDelay, bool skipRestart,
                         bool restart);
    // "action requires restart" marks the action's notation and the pending restart, named by the
    // first argument or global; "action may require restart" does so only while a restart is
    // pending already; "action requires login" only logs.
    bool ActionRequiresRestartCommand();
    bool ActionMayRequireRestartCommand();
    bool ActionRequiresLoginCommand();

    // What a text becomes in a file of `fileEncoding`: pieces to write in order. In UTF-8 the
    // pieces are the byte-order mark, the text itself and the line feed, not copied; in another
    // encoding one piece, the conversion held in `converted`.
    struct FileText {
        std::string converted;
        std::string_view pieces[3];
    };
    // `text`, with a line feed after it when `lineFeed`, as it goes into the file: the byte-order
    // mark only where the file is `starting` and the options ask for it; characters the
    // encoding lacks become "?" with `substitute`, else (as any conversion error) the answer is
    // false.
    bool EncodeFileText(std::string_view text, bool lineFeed, bool starting, bool substitute,
                        FileText& encoded) const;
    bool FileEncodingIsUTF8() const;

    // "createfile until" and "override" read their bodies from `remainingScript`, counting the
    // lines they read in `extraLines`, and leave the rest there.
    bool CreateFileCommand(std::string& remainingScript, unsigned short& extraLines);
    bool OverrideCommand(PortableThread*& thread, std::string& remainingScript,
                         unsigned short& extraLines);
    bool OverrideCommandCleanup();
    // The time-out and its disposition of program starts from the agent's options, for the
    // action's commands until an override block changes them.
    void SetGlobalOverrides();

    // "appendfile" and the flow, site and client commands.
    bool AppendfileCommand();
    bool RemoveAppendfile();
    bool PauseCommand(bool& reexecute);
    bool ContinueIfCommand();
    bool ExitCommand(std::string& remainingScript);
    bool SubscribeCommand();
    bool UnsubscribeCommand();
    bool ReEvaluateCommand();
    bool EnableGatherCommand();
    bool RelaySelectCommand();
    bool ClientRefreshCertificate();

    // "extract", "utility", "parameter" and "action parameter query".
    bool ExtractCommand();
    bool UtilityCommand();
    bool ParameterCommand();
    bool ActionParameterObtainCommand();

    // The action lock: "action lock until", "action lock indefinite", "action unlock", and their
    // shared writer of the lock setting, which answers true also when a newer value is stored.
    bool ActionLockUntilCommand();
    bool ActionLockIndefiniteCommand();
    bool ActionUnlockCommand();
    bool SetActionLockString(std::string_view value, std::string_view effectiveDate);

    // "setting", "setting delete", "administrator add", "administrator delete" and the
    // "administrative rights" switch.
    bool SettingCommand();
    bool SettingDeleteCommand();
    bool AdministratorAddCommand();
    bool AdministratorDeleteCommand();
    bool AdministrativeRightsEnableCommand();
    bool AdministrativeRightsDisableCommand();
    bool DoAdministrativeRightsEnable(std::string_view value);

    // "custom site subscribe" and "unsubscribe", "notify client", "action log command" and
    // "action log all" (`state` 1 and 0), "client restart" with its clean-up, which fails
    // whatever the program's outcome (the agent should not have survived it), "action uses file
    // encoding" and "plugin store".
    bool CustomSiteAddCommand();
    bool CustomSiteDeleteCommand();
    bool NotifyClientCommand();
    bool ActionLoggingChange(int state);
    bool ClientRestartCommand(PortableThread*& thread);
    bool ClientRestartCommandCleanup();
    bool ActionUsesFileEncodingCommand();
    bool PluginStoreCommand();
    // Starts `commandLine` as the agent's user on a wait thread, completion process, with the
    // command's time-out; the echo lines carry `line`.
    bool StartAgentWaitThread(PortableThread*& thread, const std::string& commandLine,
                              std::string_view line);

    // The dated settings store that the lock, rights and custom-site commands write: the agent's
    // settings store, unless `settingWriter` names another (tests).
    DatedSettingWriter& AgentSettings();

    // The companion agent: "quarantine" and "agent interface" send their request, then answer
    // true with `reexecute` set on each pass until the answer has come; "reset a2a agent".
    bool DoQuarantine(bool& reexecute);
    bool SyncRemediation(bool& reexecute);
    bool DoResetEdrAgent();
    // Ends the process-wide quarantine exchange and the pause of relay selection and the rest.
    void ResetAllDoQuarantineStates();

    EvaluationContext& Context() { return context; }
    int LoggingState() const { return loggingState; }
    void SetLoggingState(int state) { loggingState = state; }

    // The per-action state the running action and the handlers read.
    std::uint64_t actionId;
    const DownloadConfiguration& downloadConfiguration;
    DownloadList& downloadList;
    Overrides::ValueEnum completion = Overrides::completionProcess;
    DravinSourceEncoding sourceEncoding;
    bool terminateOnTimeout = false;
    std::uint32_t timeoutSeconds = 0;
    FileLocation actionFolder;
    FileLocation appendFileLocation;
    std::uint32_t adviceIndex;
    std::uint64_t originId;
    bool appendFileCreated = false;
    bool appendSubstituting = false;
    std::int32_t timeoutOutcome = 0;
    std::int32_t waitExitCode = 0;
    bool waitExitCodeValid = false;
    bool writeUtf8Bom = false;
    bool suppressBom = false;
    IANANamedTextEncoding fileEncoding;
    DatedSettingWriter* settingWriter = nullptr;
    // The program "client restart" runs: the agent's own program when empty (tests set another).
    FileLocation clientRestartProgram;

private:
    bool Dispatch(PortableThread*& thread, bool& reexecute, unsigned long& restartDelay,
                  bool& restartHasDelay, bool skipRestart, std::string& remainingScript,
                  unsigned short& extraLines);
    bool SetActionLockCommand(std::string_view value);
    bool AwaitQuarantine(bool& reexecute);
    bool QuarantineFailure(std::string_view reason, std::string_view text, std::int32_t code);
    std::string_view ApplyOverride(const std::string& line, ProgramExecuteOverrides& overrides);
    bool ReadCustomSiteDate(ArgParser& arguments, const std::string& substituted, Instant& date);

    EvaluationContext& context;
    int loggingState = 0;
    // Set while the program of an override block runs: its clean-up is the block's.
    bool overrideBlockStarted = false;
    // The quarantine request's command line and notice, and whether "agent interface" waits.
    std::string quarantineCommandLine;
    std::unique_ptr<QuarantineNotice> lastQuarantineNotice;
    bool passthroughWaiting = false;
};
