// The agent's process entry, daemon and signal handlers.
//
// SIGTERM and SIGINT record stop reason 15 through the control manager's signal-safe path;
// SIGCHLD reaps finished children and keeps their statuses for the code that waits for them;
// SIGPIPE and SIGALRM are caught and do nothing; SIGXFSZ is ignored. The handlers do not restart
// interrupted calls: the blocking calls of the agent retry on EINTR.
#include "agent/main/entry/ClientEntry.h"
#include "agent/main/entry/AgentPowerHistoryEnvironment.h"

#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/settings/process/ExecutableLocation.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/io/platformhelpers/ReapedChildren.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    {
        // The agent's logger keeps nothing: the history lives in memory for this run.
        PowerHistoryLogger powerHistoryLogger;
        AgentPowerHistoryEnvironment powerHistoryEnvironment;
        std::unique_ptr<PowerHistory> powerHistory =
            driver.CreatePowerHistory(powerHistoryLogger, powerHistoryEnvironment);
        std::string message;
        message.reserve(64);
        driver.ClientMain(nullptr, message, *powerHistory);
    }
    control.StopSignalWatcher();
    return 0;
}

int ClientEntry(int argc, char** argv, ClientDriver& driver) {
    NormaliseLocaleEnvironment();
    char installed[sizeof cInstalledExecutable];
    std::memcpy(installed, cInstalledExecutable, sizeof installed);
    char* fixedArguments[] = {installed, nullptr};
    StoragePath::SetExecutableLocation(ExecutableLocation(1, fixedArguments));
    int exitCode = 0;
    if (driver.ProcessClientCommands(argc, argv, exitCode)) return exitCode;
    if (!HasNoServiceArgument(argc, argv)) Daemon();
    return InternalMain(driver);
}
