// ClientMirrorDownloadActionParser: the agent's own reading of an action script for its
// downloads. It evaluates the relevance of "if" and "elseif" conditions and of "add prefetch
// item" lines in the action manager's evaluation context, adds the action parameters of
// "parameter" commands, decides which downloads are still needed (placing the files already
// there under their target names) and runs the programs of "execute prefetch plug-in". A
// plug-in that runs past its time-out is banned until the agent restarts.
//
// One parse on one thread; the creator sets the four fields first. A failed substitution raises
// SubstitutionError (ActionSyntaxError.h).
#pragma once

#include "agent/actions/prefetch/MirrorDownloadActionParser.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ActionParameterTable;
class ClientEvaluationContext;
class EvaluationContext;

#define ZEL_PLUGIN_ERROR(Name, text)                                                               \
    class Name : public ActionSyntaxError {                                                        \
    public:                                                                                        \
        static constexpr std::string_view fixedMessage = text;                                     \
        explicit Name(std::int32_t lineNumber) : ActionSyntaxError(lineNumber, fixedMessage) {}    \
    }
ZEL_PLUGIN_ERROR(IfResultIsNotBoolean, "If result is not 'true' or 'false'.");
ZEL_PLUGIN_ERROR(ParameterCommandSyntax,
                 "Parameter command error.  Syntax should be 'parameter \"n\"=\"v\"' and "
                 "parameter may not already be defined.");
ZEL_PLUGIN_ERROR(ParameterExists,
                 "Parameter command error.  Parameter may not already be defined.");
ZEL_PLUGIN_ERROR(ParameterTranscode, "Parameter command error.  Parameter failed transcoding.");
ZEL_PLUGIN_ERROR(ExecutePrefetchPlugInRelevanceFailed,
                 "Execute prefetch plug-in relevance substitution failure.");
ZEL_PLUGIN_ERROR(ExecutePrefetchPlugInProcessFailed,
                 "Execute prefetch plug-in failed to launch process.");
ZEL_PLUGIN_ERROR(ExecutePrefetchPlugInBlackListed,
                 "Execute prefetch plug-in attempting to reuse plug-in which took too long "
                 "earlier.");
ZEL_PLUGIN_ERROR(ExecutePrefetchPlugInEarlyExit, "Execute prefetch plug-in exited early.");
ZEL_PLUGIN_ERROR(ExecutePrefetchPlugInWaitFailed,
                 "Execute prefetch plug-in waiting for exit code failed.");
ZEL_PLUGIN_ERROR(ExecutePrefetchPlugInHardError,
                 "Execute prefetch plug-in returned non-zero exit code.");
ZEL_PLUGIN_ERROR(ExecutePrefetchPlugInTakesTOOLONG,
                 "Execute prefetch plug-in taking too long to execute.");
ZEL_PLUGIN_ERROR(ExecutePrefetchPlugInInterrupted,
                 "Execute prefetch plug-in interrupted by zelclient stop.");
#undef ZEL_PLUGIN_ERROR

class ClientMirrorDownloadActionParser : public MirrorDownloadActionParser {
public:
    bool EvaluateCondition(const std::string& condition) override;
    void EvaluateRelevanceAsString(std::string_view text, std::string& result) override;
    // Places what is already there; a wrong work file is deleted and, once every item was
    // handled, reported as a hash mismatch. True while something is still needed. A hash value
    // that is no digest of its algorithm fails the walk first (HashArgumentInvalid).
    bool NeedToDownloadFiles(DownloadList& list, std::int32_t kickKind) override;
    void ProcessParameterCommand() override;
    void ProcessExecutePrefetchPlugIn(std::uint64_t actionId) override;

    // Runs the program of `commandLine` (exactly the file named: a bare name in the working
    // folder) and polls it once a second for `timeout` polls. True when it exited normally, with
    // its exit code as a signed 8-bit value; false past the time-out, at the agent's stop or when
    // a signal ended it (the program is left running).
    bool LaunchProgramWithTimeOut(std::uint16_t line, std::string_view commandLine,
                                  std::uint32_t& elapsed, std::string& programPath,
                                  std::int32_t& exitCode, std::uint32_t timeout);

    // The one-second pause between polls (tests shorten it); empty: a real second.
    static void SetSleep(std::function<void()> sleep);

    ActionParameterTable* parameterTable = nullptr;
    EvaluationContext* evaluationContext = nullptr;
    FileLocation downloadFolder;
    FileLocation namedFolder;

private:
    bool Substitute(std::string_view text, std::string& out);
    void InsureHashValueForms(const DownloadList& list) const;
};

// "{message} 'execute prefetch plug-in' {line} (action {id})", with " Exited with exit code of
// {code}" for the second form, to the agent log.
void LogMessageStart(std::uint64_t actionId, std::string_view line, std::string_view message);
void LogMessage(std::uint64_t actionId, std::string_view line, std::string_view message,
                std::int32_t exitCode);
