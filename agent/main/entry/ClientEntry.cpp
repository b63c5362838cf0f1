// The agent's process entry, its arguments, daemon and signal handlers, and the exit status of a
// service run.
//
// SIGTERM and SIGINT record stop reason 15 through the control manager's signal-safe path;
// SIGCHLD reaps finished children and keeps their statuses for the code that waits for them;
// SIGPIPE and SIGALRM are caught and do nothing; SIGXFSZ is ignored. The handlers do not restart
// interrupted calls: the blocking calls of the agent retry on EINTR.
#include "agent/main/entry/ClientEntry.h"
#include "agent/main/entry/AgentPowerHistoryEnvironment.h"
#include "agent/settings/power/AgentPowerHistoryLogger.h"

#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/settings/process/ExecutableLocation.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/io/platformhelpers/ReapedChildren.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

extern "C" void handle_sigterm(int) {
    ControlManager::The().SetStopRequestFromSignal(ServiceStop);
}
extern "C" void handle_sigchld(int) {
    ReapFinishedChildren();
}
extern "C" void handle_sigpipe(int) {}
extern "C" void handle_sigalrm(int) {}

void Install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(signal, &action, nullptr);
}

bool IsNoService(const char* argument) {
    constexpr char cNoService[] = "-noservice";
    for (std::size_t i = 0; i < sizeof cNoService; ++i) {
        char c = argument[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != cNoService[i]) return false;
    }
    return true;
}

// Arguments of the service run longer than this are named by their beginning.
constexpr std::size_t cShownArgument = 64;

void PrintUsage(std::FILE* stream, const ClientDriver& driver) {
    std::fprintf(stream, "usage: ZELClient [-noservice]\n%s       ZELClient -help\n",
                 driver.CommandsUsage().c_str());
    std::fflush(stream);
}

// After the one-shot commands: every argument must be "-noservice" for a service run. Returns
// the exit status when the arguments start nothing.
std::optional<int> RefusedServiceArguments(int argc, char** argv, const ClientDriver& driver) {
    for (int i = 1; i < argc; ++i) {
        if (!argv[i] || IsNoService(argv[i])) continue;
        if (std::strcmp(argv[i], "-help") == 0) {
            PrintUsage(stdout, driver);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (!argv[i] || IsNoService(argv[i])) continue;
        const std::string_view argument(argv[i]);
        std::fprintf(stderr, "ZELClient: unknown option \"%.*s\"%s\n",
                     static_cast<int>(std::min(argument.size(), cShownArgument)), argv[i],
                     argument.size() > cShownArgument ? "..." : "");
        PrintUsage(stderr, driver);
        return 2;
    }
    return std::nullopt;
}

void ForkOrExit() {
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid > 0) std::exit(0);
}

} // namespace

void NormaliseLocaleEnvironment() {
    const char* value = std::getenv("LC_ALL");
    if (value && std::strcmp(value, "POSIX") == 0) ::unsetenv("LC_ALL");
}

bool HasNoServiceArgument(int argc, char** argv) {
    for (int i = 0; i < argc; ++i)
        if (argv[i] && IsNoService(argv[i])) return true;
    return false;
}

void Daemon() {
    ForkOrExit();
    ::setsid();
    ForkOrExit();
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    for (long descriptor = 0; descriptor < openMax; ++descriptor)
        ::close(static_cast<int>(descriptor));
    const int null = ::open("/dev/null", O_RDWR);
    if (null == 0) {
        ::dup(0);
        ::dup(0);
    }
}

int InternalMain(ClientDriver& driver) {
    // Built before the handlers that reach it, and its watcher started, so that the SIGTERM
    // handler only records and wakes.
    ControlManager& control = ControlManager::The();
    control.StartSignalWatcher();
    Install(SIGTERM, handle_sigterm);
    Install(SIGINT, handle_sigterm);
    Install(SIGPIPE, handle_sigpipe);
    Install(SIGALRM, handle_sigalrm);
    Install(SIGCHLD, handle_sigchld);
    Install(SIGXFSZ, SIG_IGN);
    // The file operations' retries go to the agent log from here on.
    static const EntryWritingFileRetryLog retryLog(
        static_cast<void (*)(std::string_view)>(&Log::MakeEntry));
    ClientFileRetryLog::Install(&retryLog);
    StopReason reason = NoStopReason;
    {
        // The agent's logger keeps nothing: the history lives in memory for this run.
        AgentPowerHistoryLogger powerHistoryLogger;
        AgentPowerHistoryEnvironment powerHistoryEnvironment;
        std::unique_ptr<PowerHistory> powerHistory =
            driver.CreatePowerHistory(powerHistoryLogger, powerHistoryEnvironment);
        std::string message;
        message.reserve(64);
        reason = driver.ClientMain(nullptr, message, *powerHistory);
    }
    control.StopSignalWatcher();
    return ServiceRunExitStatus(reason);
}

int ServiceRunExitStatus(std::int32_t reason) {
    switch (reason) {
    case NoStopReason:
    case StopEvent:
    case StopEventWhileSleeping:
    case QuitMessage:
    case EndSession:
    case EndSessionDuringUI:
    case ServiceStop:
    case ServiceShutdown:
        return 0;
    default:
        return reason > 0 && reason < 256 ? reason : 1;
    }
}

int ClientEntry(int argc, char** argv, ClientDriver& driver) {
    NormaliseLocaleEnvironment();
    char installed[sizeof cInstalledExecutable];
    std::memcpy(installed, cInstalledExecutable, sizeof installed);
    char* fixedArguments[] = {installed, nullptr};
    StoragePath::SetExecutableLocation(ExecutableLocation(1, fixedArguments));
    int exitCode = 0;
    if (driver.ProcessClientCommands(argc, argv, exitCode)) return exitCode;
    if (const std::optional<int> refused = RefusedServiceArguments(argc, argv, driver))
        return *refused;
    if (!HasNoServiceArgument(argc, argv)) Daemon();
    return InternalMain(driver);
}
