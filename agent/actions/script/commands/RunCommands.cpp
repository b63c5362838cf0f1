// "run" and "wait": a program started as the agent's own user and either left to run or waited
// for on a worker thread, whose clean-up records the exit code; ProgramExecute starts the program
// of an override block with its run-as user, completion and time-out. A waited "rpm" holds the
// driving thread while rpm conflicts with itself.
#include "agent/actions/script/ActionShellCommand.h"

#include "agent/actions/process/ChildExecErrorReporter.h"
#include "agent/actions/process/UnixProcess.h"
#include "agent/actions/process/UnixRunAs.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "agent/settings/options/OptionCache.h"
#include "foundation/threads/PortableThread.h"

#include <memory>
#include <string>

namespace {

// _ZELClient_ActionManager_RPMConflictExists.
constexpr BooleanOptionId cRPMConflictExistsOption = 26;

// The request of a wait thread for `argv` (owned by the request from here on).
ProcessWaitRequest* MakeWaitRequest(std::unique_ptr<UnixRunAs> runAs, char** argv,
                                    const ActionShellCommand& command) {
    auto* request = new ProcessWaitRequest;
    request->runAs = runAs.release();
    request->argv = argv;
    request->timeoutSeconds = command.timeoutSeconds;
    request->terminateOnTimeout = command.terminateOnTimeout;
    return request;
}

void ReleaseWaitRequest(ProcessWaitRequest* request) {
    delete request->runAs;
    RelevanceSubstitution::FreeArgv(request->argv);
    delete request;
}

} // namespace

bool ActionShellCommand::checkWin32CommandChildExecStatus(ChildExecErrorReporter& reporter,
                                                          std::string_view text) {
    WorkerErrorType error = workerNoError;
    int number = 0;
    try {
        ChildExecCheckWorkerStatus(reporter, error, number);
    } catch (const ChildExecErrorReporter::Error&) {
        ChildExecGetError(reporter, error, number);
    }
    if (error == workerNoError) return true;
    LogEchoFailure(WorkerErrorMakeString(error, number), text);
    return false;
}

namespace {

// Starts `commandLine` without waiting, as `runAs` says; the echo lines carry `text`.
bool StartWithoutWaiting(ActionShellCommand& command, const std::string& commandLine,
                         const UnixRunAs& runAs, std::string_view text) {
    ChildExecErrorReporter reporter;
    try {
        reporter.init();
    } catch (const ChildExecErrorReporter::Error&) {
        WorkerErrorType error = workerNoError;
        int number = 0;
        ChildExecGetError(reporter, error, number);
        command.LogEchoFailure(WorkerErrorMakeString(error, number), text);
        return false;
    }
    WorkerErrorType error = workerNoError;
    int number = 0;
    const pid_t pid = CreateUnixProcess(RelevanceSubstitution::ConvertToArgv(commandLine), runAs,
                                        error, number, reporter);
    if (pid == 0) {
        command.LogEchoFailure(WorkerErrorMakeString(error, number), text);
        return false;
    }
    if (!command.checkWin32CommandChildExecStatus(reporter, text)) return false;
    command.LogEchoSuccess(text);
    return true;
}

// While a waited rpm runs and rpm may conflict with itself, the driving thread waits too, a
// second at a time, until the program ends or a stop is requested.
void HoldForRpm(ActionShellCommand& command, std::string_view line, PortableThread* thread) {
    if (line.substr(0, 4) != "rpm ") return;
    if (!GetOptionValueBoolean(cRPMConflictExistsOption)) return;
    command.LogEcho("Waiting for rpm completion.", command.commandArgument);
    EvaluationContext& context = command.Context();
    while (!thread->IsComplete() && !context.GetStopRequest())
        context.Sleep(1000);
}

// Starts the wait thread for `line` (the echo text); false with the failure echo written.
bool StartWaitThread(ActionShellCommand& command, PortableThread*& thread,
                     std::unique_ptr<UnixRunAs> runAs, const std::string& commandLine,
                     std::string_view line) {
    char** argv = RelevanceSubstitution::ConvertToArgv(commandLine);
    if (argv == nullptr) {
        command.LogEchoFailure("Empty argv.", line);
        return false;
    }
    ProcessWaitRequest* request = MakeWaitRequest(std::move(runAs), argv, command);
    thread = PortableThread::CreatePortableThread(&WaitForProcessThreadFunction, request);
    if (thread == nullptr) {
        ReleaseWaitRequest(request);
        command.LogEchoFailure("Thread creation failed", line);
        return false;
    }
    command.LogEchoStarted(line);
    HoldForRpm(command, line, thread);
    return true;
}

} // namespace

bool ActionShellCommand::Win32Command() {
    ClearCommandWaitOutcome();
    g_currentCmdLine.clear();
    if (!SubstituteArgument(g_currentCmdLine)) return false;
    if (g_currentCmdLine.empty()) return false;
    try {
        const UnixRunAs agent;
        return StartWithoutWaiting(*this, g_currentCmdLine, agent, g_currentCmdLine);
    } catch (...) {
        LogEchoFailure("Process creation failed", commandArgument);
        return false;
    }
}

bool ActionShellCommand::Win32CommandW(PortableThread*& thread) {
    ClearCommandWaitOutcome();
    g_currentCmdLine.clear();
    if (!SubstituteArgument(g_currentCmdLine)) return false;
    const std::string line = g_currentCmdLine;
    return StartAgentWaitThread(thread, line, line);
}

bool ActionShellCommand::StartAgentWaitThread(PortableThread*& thread,
                                              const std::string& commandLine,
                                              std::string_view line) {
    auto runAs = std::make_unique<UnixRunAs>();
    runAs->completion = Overrides::completionProcess;
    return StartWaitThread(*this, thread, std::move(runAs), commandLine, line);
}

bool ActionShellCommand::Win32CommandWCleanup() {
    if (g_workerErrorUnix != workerNoError) {
        if (g_workerErrorUnix == workerKilledAfterTimeout) timeoutOutcome = 1;
        if (g_workerErrorUnix == workerAbandonedAfterTimeout) timeoutOutcome = 2;
        LogEchoFailure(WorkerErrorMakeString(g_workerErrorUnix, g_workerErrorNoUnix),
                       g_currentCmdLine);
        return false;
    }
    waitExitCode = g_exitCode;
    waitExitCodeValid = g_exitCodeValid;
    if (!g_exitCodeValid)
        LogEchoSuccess(g_currentCmdLine);
    else
        LogEchoSuccess("Exit Code=" + std::to_string(g_exitCode), g_currentCmdLine);
    return true;
}

bool ActionShellCommand::ProgramExecute(PortableThread*& thread,
                                        ProgramExecuteAttributes& attributes,
                                        std::string_view line) {
    g_currentCmdLine = attributes.commandLine;
    completion = attributes.completion;
    auto runAs = std::make_unique<UnixRunAs>();
    switch (attributes.runas) {
    case Overrides::runasCurrentUser:
        if (!runAs->setupAsCurrentUser(completion)) {
            LogEchoFailure("RunAsCurrentUser: No current user session", line);
            return false;
        }
        break;
    case Overrides::runasLocalUser:
        if (attributes.user != Overrides::userName) {
            LogEchoFailure("RunAsLocalUser: No user name specified ", line);
            return false;
        }
        if (!runAs->setupAsLocalUser(completion, attributes.userName)) {
            LogEchoFailure("RunAsLocalUser: No local credentials found for user '" +
                               attributes.userName + "'",
                           line);
            return false;
        }
        break;
    case Overrides::runasAgent:
        runAs->mode = Overrides::runasAgent;
        runAs->completion = completion;
        break;
    default:
        LogEchoFailure("ProgramExecute: Invalid attributes for RunAs command", line);
        return false;
    }
    if (completion != Overrides::completionNone) {
        g_logCmdLine.assign(line);
        return StartWaitThread(*this, thread, std::move(runAs), attributes.commandLine, line);
    }
    return StartWithoutWaiting(*this, attributes.commandLine, *runAs, line);
}
