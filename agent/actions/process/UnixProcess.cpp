// Starting programs of action commands: the plan made before the fork, the child's few calls,
// and the wait threads with their time-outs and session waits.
#include "agent/actions/process/UnixProcess.h"

#include "agent/actions/process/JobProcess.h"
#include "agent/actions/process/UnixRunAs.h"
#include "agent/eval/childworker/ChildDescriptors.h"
#include "agent/eval/childworker/ChildSignals.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "agent/settings/xsession/XSessionEnvironment.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/platformhelpers/ReapedChildren.h"
#include "foundation/io/platformhelpers/UnixGroupSource.h"
#include "platform/contracts/UnixContracts.h"
#include "relevance/inspectors/sessions/SessionInfo.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

std::string g_currentCmdLine;
std::string g_logCmdLine;
WorkerErrorType g_workerErrorUnix = workerNoError;
int g_workerErrorNoUnix = 0;
std::int32_t g_exitCode = 0;
bool g_exitCodeValid = false;

WorkerErrorType worker_error = workerNoError;
int worker_error_errno = 0;
std::int32_t worker_exitCode = 0;
bool worker_exitCodeValid = false;

namespace {

constexpr std::size_t cLaunchConsoleNameSize = 256;
constexpr int cKillGraceSeconds = 5;

void SleepMilliseconds(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Owns an argument vector made by RelevanceSubstitution::ConvertToArgv.
struct ArgvDeleter {
    void operator()(char** argv) const { RelevanceSubstitution::FreeArgv(argv); }
};
using OwnedArgv = std::unique_ptr<char*, ArgvDeleter>;

// The program file for `name`: the name itself when it holds a slash; otherwise the first
// executable regular file of that name in the search path, else the first one that exists (whose
// exec then fails with its own error), else empty (the child reports ENOENT). Never the name
// alone, which exec would take relative to the working folder.
std::string ResolveProgram(const char* name) {
    if (std::strchr(name, '/') != nullptr) return name;
    if (*name == '\0') return {};
    const char* searched = std::getenv("PATH");
    const std::string_view path = searched != nullptr ? searched : "/bin:/usr/bin";
    std::string existing;
    std::string_view rest = path;
    for (;;) {
        const std::size_t end = rest.find(':');
        const std::string_view folder = end == 0 ? std::string_view(".") : rest.substr(0, end);
        std::string candidate(folder);
        candidate += '/';
        candidate += name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            if (existing.empty()) existing = candidate;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return existing;
}

bool IsDisplayVariable(std::string_view entry) {
    for (std::string_view name : {"XAUTHORITY=", "XAUTHLOCALHOSTNAME=", "DISPLAY="})
        if (entry.substr(0, name.size()) == name) return true;
    return false;
}

// What the forked child needs, made before the fork: between fork and exec the child only
// changes its session and ids, marks descriptors and execs.
struct ChildPlan {
    std::string program;
    char** argv = nullptr;
    std::vector<std::string> environmentTexts;
    std::vector<char*> environment;
    bool newSession = false;
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    int keep[2] = {-1, -1};
};

// The agent's environment with the user's display variables in place of its own.
void MakeEnvironment(const passwd* user, ChildPlan& plan) {
    char consoleUser[cLaunchConsoleNameSize] = {};
    long consoleProcess = -2;
    if (!GetLocalUserOnConsoleFromMainThread(consoleUser, sizeof consoleUser, consoleProcess))
        consoleProcess = -2;
    std::string xauthority, localHostName, display;
    GetXAuthEnvVars(consoleProcess, user, xauthority, localHostName, display);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (!IsDisplayVariable(*entry)) plan.environmentTexts.emplace_back(*entry);
    plan.environmentTexts.push_back("XAUTHORITY=" + xauthority);
    plan.environmentTexts.push_back("XAUTHLOCALHOSTNAME=" + localHostName);
    plan.environmentTexts.push_back("DISPLAY=" + display);
    for (std::string& text : plan.environmentTexts)
        plan.environment.push_back(text.data());
    plan.environment.push_back(nullptr);
}

[[noreturn]] void FailChild(ChildExecErrorReporter& reporter) {
    reporter.endChildAfterExecFailure();
}

// The forked child; async-signal-safe calls only.
[[noreturn]] void RunChild(const ChildPlan& plan, ChildExecErrorReporter& reporter) {
    if (plan.newSession && ::setsid() < 0) FailChild(reporter);
    if (plan.switchUser) {
        if (::setgid(plan.gid) != 0) FailChild(reporter);
        if (::setgroups(plan.groups.size(), plan.groups.data()) != 0) FailChild(reporter);
        if (::setuid(plan.uid) != 0) FailChild(reporter);
    }
    MarkDescriptorsCloseOnExecFrom(3, plan.keep, 2);
    ResetSignalsForExec();
    if (plan.program.empty()) {
        errno = ENOENT;
        FailChild(reporter);
    }
    ::execve(plan.program.c_str(), plan.argv, plan.environment.data());
    FailChild(reporter);
}

// Forks with the contract template in force on this thread only.
pid_t ForkInContract() {
    const int contractTemplate = UnixPlatform::ActivateContractTemplate();
    const pid_t pid = ::fork();
    if (pid != 0) UnixPlatform::FreeContractTemplate(contractTemplate);
    return pid;
}

void NoteSessionEnd(pid_t leader) {
    while (JobProcessIsRunning(static_cast<std::int32_t>(leader)))
        SleepMilliseconds(500);
}

} // namespace

unsigned ExitCodeSize() {
    return 8;
}

std::int32_t ExitCodeOfStatus(int status) {
    const int code = WEXITSTATUS(status);
    return ExitCodeSize() == 8 ? static_cast<std::int8_t>(code) : code;
}

void ClearCommandWaitOutcome() {
    g_workerErrorUnix = workerNoError;
    g_workerErrorNoUnix = 0;
    g_exitCodeValid = false;
}

pid_t CreateUnixProcess(char** rawArgv, const UnixRunAs& runAs, WorkerErrorType& error,
                        int& errorNumber, ChildExecErrorReporter& reporter) {
    const OwnedArgv argv(rawArgv);
    if (argv == nullptr || argv.get()[0] == nullptr) {
        error = workerNoCommandLine;
        errorNumber = 0;
        return 0;
    }
    const bool switching = runAs.mode != Overrides::runasAgent;
    if (switching && runAs.user == nullptr) {
        error = workerUserNotFound;
        errorNumber = 0;
        return 0;
    }
    ChildPlan plan;
    plan.program = ResolveProgram(argv.get()[0]);
    plan.argv = argv.get();
    plan.newSession = runAs.completion == Overrides::completionJob;
    if (switching) {
        plan.switchUser = true;
        plan.uid = runAs.user->pw_uid;
        plan.gid = runAs.user->pw_gid;
        plan.groups = UnixPlatform::UserGroupList(runAs.user->pw_name, runAs.user->pw_gid);
    }
    MakeEnvironment(runAs.user, plan);
    plan.keep[0] = reporter.ReadDescriptor();
    plan.keep[1] = reporter.WriteDescriptor();

    const pid_t pid = ForkInContract();
    if (pid == 0) RunChild(plan, reporter);
    if (pid < 0) {
        error = workerForkFailed;
        errorNumber = errno;
        return 0;
    }
    UnixPlatform::AbandonChildContract();
    return pid;
}

namespace {

// The wait loop of a command's program; true when its time-out expired.
bool WaitForCommandChild(pid_t pid, std::uint32_t timeoutSeconds) {
    std::uint32_t remaining = timeoutSeconds;
    for (;;) {
        int status = 0;
        const pid_t result = WaitForChild(pid, status, timeoutSeconds != 0 ? WNOHANG : 0);
        if (result < 0) {
            if (errno == ECHILD) return false;
            if (errno != EINTR) {
                if (g_workerErrorUnix == workerNoError) {
                    g_workerErrorUnix = workerUnexpectedSignal;
                    g_workerErrorNoUnix = errno;
                }
                return false;
            }
        } else if (result == pid && WIFEXITED(status)) {
            g_exitCode = ExitCodeOfStatus(status);
            g_exitCodeValid = true;
            return false;
        }
        if (timeoutSeconds == 0) {
            SleepMilliseconds(100);
        } else if (remaining > 0) {
            SleepMilliseconds(1000);
            --remaining;
        } else {
            return true;
        }
    }
}

// SIGTERM, then SIGKILL when the program has not ended within the grace period.
void TerminateChild(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    for (int second = 0; second < cKillGraceSeconds; ++second) {
        SleepMilliseconds(1000);
        if (WaitForChild(pid, status, WNOHANG) != 0) return;
    }
    ::kill(pid, SIGKILL);
    WaitForChild(pid, status, 0);
}

} // namespace

void WaitForProcessThreadFunction(void* raw) {
    std::unique_ptr<ProcessWaitRequest> request(static_cast<ProcessWaitRequest*>(raw));
    const std::unique_ptr<UnixRunAs> runAs(request->runAs);
    char** argv = request->argv;
    const std::uint32_t timeoutSeconds = request->timeoutSeconds;
    const bool terminateOnTimeout = request->terminateOnTimeout;
    request.reset();

    if (g_currentCmdLine.empty()) {
        g_workerErrorUnix = workerCommandEmpty;
        RelevanceSubstitution::FreeArgv(argv);
        return;
    }
    ChildExecErrorReporter reporter;
    try {
        reporter.init();
    } catch (const ChildExecErrorReporter::Error&) {
        ChildExecGetError(reporter, g_workerErrorUnix, g_workerErrorNoUnix);
        RelevanceSubstitution::FreeArgv(argv);
        return;
    }
    WorkerErrorType error = workerNoError;
    int errorNumber = 0;
    const pid_t pid = CreateUnixProcess(argv, *runAs, error, errorNumber, reporter);
    if (pid < 1) {
        g_workerErrorUnix = error;
        g_workerErrorNoUnix = errorNumber;
        return;
    }
    try {
        ChildExecCheckWorkerStatus(reporter, g_workerErrorUnix, g_workerErrorNoUnix);
    } catch (const ChildExecErrorReporter::Error&) {
        ChildExecSaveError(reporter, g_workerErrorUnix, g_workerErrorNoUnix);
    }
    if (WaitForCommandChild(pid, timeoutSeconds)) {
        if (terminateOnTimeout) {
            TerminateChild(pid);
            g_workerErrorUnix = workerKilledAfterTimeout;
        } else {
            g_workerErrorUnix = workerAbandonedAfterTimeout;
        }
        return;
    }
    if (runAs->completion == Overrides::completionJob) NoteSessionEnd(pid);
}

void WaitForScriptThreadFunction(void* scriptLocation) {
    const auto* location = static_cast<const FileLocation*>(scriptLocation);
    if (location == nullptr || location->IsEmpty()) {
        worker_error = workerCommandEmpty;
        return;
    }
    std::string path(reinterpret_cast<const char*>(location->LibPath().begin()));
    char* argv[] = {path.data(), nullptr};
    WaitAndExecuteArgv(argv);
}

void WaitAndExecuteArgv(char* const* argv) {
    ChildExecErrorReporter reporter;
    try {
        reporter.init();
    } catch (const ChildExecErrorReporter::Error&) {
        ChildExecGetError(reporter, worker_error, worker_error_errno);
        return;
    }
    const int keep[2] = {reporter.ReadDescriptor(), reporter.WriteDescriptor()};
    const pid_t pid = ForkInContract();
    if (pid == 0) {
        MarkDescriptorsCloseOnExecFrom(3, keep, 2);
        ResetSignalsForExec();
        ::execv(argv[0], argv);
        FailChild(reporter);
    }
    if (pid < 0) {
        worker_error = workerForkFailed;
        worker_error_errno = errno;
        return;
    }
    UnixPlatform::AbandonChildContract();
    try {
        ChildExecCheckWorkerStatus(reporter, worker_error, worker_error_errno);
    } catch (const ChildExecErrorReporter::Error&) {
        ChildExecSaveError(reporter, worker_error, worker_error_errno);
    }
    for (;;) {
        int status = 0;
        const pid_t result = WaitForChild(pid, status, 0);
        if (result < 0) {
            if (errno == EINTR) {
                SleepMilliseconds(100);
                continue;
            }
            if (errno != ECHILD && worker_error == workerNoError) {
                worker_error = workerUnexpectedSignal;
                worker_error_errno = errno;
            }
            return;
        }
        if (result == pid && WIFEXITED(status)) {
            worker_exitCode = ExitCodeOfStatus(status);
            worker_exitCodeValid = true;
            return;
        }
        if (result == pid && WIFSIGNALED(status)) return;
    }
}
