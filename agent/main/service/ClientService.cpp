// Service control of a running agent. The process list is the process file system: every
// numeric folder is a process, and its command name says whether it is an agent. The calling
// process, which may carry the same name, is skipped.
#include "agent/main/service/ClientService.h"

#include "foundation/io/system/ProcessNames.h"
#include "foundation/io/system/UnixProcFileSystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr unsigned cPollSeconds = 2;
constexpr int cServicePolls = 60;
constexpr int cSignalPolls = 15;
constexpr unsigned cStartRetrySeconds = 30;

ClientServiceHooks& DefaultHooks() {
    static SystemdServiceControl systemd;
    static ClientServiceHooks hooks{
        &systemd,
        [](unsigned seconds) {
            while (seconds > 0)
                seconds = ::sleep(seconds);
        },
        [](pid_t pid, int signal) { return ::kill(pid, signal) == 0 ? 0 : errno; },
        "/etc/init.d/zelclient"};
    return hooks;
}

ClientServiceHooks* gInstalledHooks = nullptr;

ClientServiceHooks& Hooks() {
    return gInstalledHooks ? *gInstalledHooks : DefaultHooks();
}

class Folder {
public:
    explicit Folder(const std::string& path) : folder_(::opendir(path.c_str())) {}
    ~Folder() {
        if (folder_) ::closedir(folder_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    DIR* Get() const { return folder_; }

private:
    DIR* folder_;
};

bool IsClientProcess(const std::string& root, const char* entry, pid_t own, pid_t& pid) {
    if (std::atol(entry) == 0) return false;
    struct stat status {};
    const std::string path = root + "/" + entry;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    pid = static_cast<pid_t>(std::strtoul(entry, nullptr, 10));
    if (pid == own) return false;
    char name[1024];
    long long parent = 0;
    long long user = 0;
    long long effectiveUser = 0;
    if (!ProcessIdToName(static_cast<std::uint32_t>(pid), name, sizeof name, parent, user,
                         effectiveUser))
        return false;
    return std::strcmp(name, cClientProcessName) == 0;
}

bool StopThroughService(ClientServiceHooks& hooks) {
    if (!hooks.service->Disable()) return false;
    for (int poll = 0; poll < cServicePolls; ++poll) {
        hooks.sleep(cPollSeconds);
        if (hooks.service->IsDisabled()) return true;
    }
    return false;
}

// One pass of the direct stop: the signal, then the polls. Sets `stopped` when the answer is
// final (true: no agent any more; false: it cannot be stopped).
bool StopWithSignal(ClientServiceHooks& hooks, int signal, bool& stopped) {
    const long pid = GetClientPid();
    if (pid <= 0) {
        stopped = pid == 0;
        return true;
    }
    if (hooks.sendSignal(static_cast<pid_t>(pid), signal) == EPERM) {
        stopped = false;
        return true;
    }
    for (int poll = 0; poll < cSignalPolls; ++poll) {
        hooks.sleep(cPollSeconds);
        if (GetClientPid() == 0) {
            stopped = true;
            return true;
        }
    }
    return false;
}

void Exec(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The caller's messages still in the output buffers would be dropped with the process image.
    std::fflush(nullptr);
    ::execv(argv[0], argv.data());
}

} // namespace

ScopedClientServiceHooks::ScopedClientServiceHooks(ClientServiceHooks hooks)
    : previous_(gInstalledHooks), hooks_(std::move(hooks)) {
    const ClientServiceHooks& fallback = DefaultHooks();
    if (!hooks_.service) hooks_.service = fallback.service;
    if (!hooks_.sleep) hooks_.sleep = fallback.sleep;
    if (!hooks_.sendSignal) hooks_.sendSignal = fallback.sendSignal;
    gInstalledHooks = &hooks_;
}

ScopedClientServiceHooks::~ScopedClientServiceHooks() {
    gInstalledHooks = previous_;
}

long GetClientPid() {
    const pid_t own = ::getpid();
    const std::string root = UnixPlatform::ProcFileSystemRoot();
    Folder folder(root);
    if (!folder.Get()) return -1;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.Get());
        if (!entry) return 0; // the end, or a read error, which counts as the end
        pid_t pid = 0;
        if (IsClientProcess(root, entry->d_name, own, pid)) return pid;
    }
}

bool ClientIsRunning(bool& running) {
    const long pid = GetClientPid();
    running = pid > 0;
    return pid >= 0;
}

bool StopClient() {
    ClientServiceHooks& hooks = Hooks();
    if (hooks.service->IsOnline()) return StopThroughService(hooks);
    for (const int signal : {SIGTERM, SIGKILL}) {
        bool stopped = false;
        if (StopWithSignal(hooks, signal, stopped)) return stopped;
    }
    return false;
}

bool StartClient() {
    ClientServiceHooks& hooks = Hooks();
    Exec(hooks.service->StartCommand());
    Exec({hooks.initScript, "start"});
    hooks.sleep(cStartRetrySeconds);
    Exec({hooks.initScript, "start"});
    return false;
}
