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
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>
#include <string>
#include <string_view>

class DownloadConfiguration;
class DownloadList;
class PortableThread;

class ActionShellCommand : public ActionShellParser {
public:
    // The download configuration and list are the action's; the object keeps references to the
    // context and them, which must outlive it.
    ActionShellCommand(EvaluationContext& context, std::uint64_t actionId,
                       std::uint32_t adviceIndex, std::uint64_t originId,
                       const DownloadConfiguration& downloadConfiguration,
                       DownloadList& downloadList, DravinSourceEncoding sourceEncoding);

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

private:
    bool Dispatch();

    EvaluationContext& context;
    int loggingState = 0;
};
