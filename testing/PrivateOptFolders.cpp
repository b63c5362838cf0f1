// The private mount namespace of the program tests: test folders bind-mounted over /var/opt,
// /etc/opt and, when asked, /opt.
#include "testing/PrivateOptFolders.h"

#include "testing/Fixtures.h"
#include "testing/PrivatePasswordFile.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Bounds a run that never ends; only a failing test ever gets near it.
constexpr unsigned cRunPatienceSeconds = 300;

const char* const cQueryToolVariables[] = {"ZELClientActionMastheadPath",
                                           "OVKDumpInspectorsFilePath", "ZEL_LIBPATH"};

// Runs as a service starts: the locale of the shell that ran the tests stays behind.
void UnsetLocaleVariables() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        if (Testing::IsLocaleVariable(name)) names.emplace_back(name);
    }
    for (const std::string& name : names)
        ::unsetenv(name.c_str());
}

std::string Failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The mount points must exist outside the namespace; an empty folder is harmless.
void MakeMountPoint(const char* path) {
    struct stat status {};
    if (::stat(path, &status) != 0) ::mkdir(path, 0755);
}

int Redirect(const std::string& path, int flags, int target) {
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return -1;
    const int result = ::dup2(fd, target);
    ::close(fd);
    return result;
}

[[noreturn]] void FailInChild(const std::string& why) {
    const std::string line = "launcher: " + why + "\n";
    [[maybe_unused]] const ssize_t written = ::write(2, line.data(), line.size());
    ::_exit(127);
}

} // namespace

namespace Testing {

std::string EnterPrivateOptFolders(const std::string& varOpt, const std::string& etcOpt,
                                   const std::string& opt) {
    if (::unshare(CLONE_NEWNS) != 0) return Failed("unshare(CLONE_NEWNS)");
    // Keeps the bind mounts below from reaching the namespace of the rest of the computer.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Failed("making / private");
    if (::mount(varOpt.c_str(), "/var/opt", nullptr, MS_BIND, nullptr) != 0)
        return Failed("bind-mounting over /var/opt");
    if (::mount(etcOpt.c_str(), "/etc/opt", nullptr, MS_BIND, nullptr) != 0)
        return Failed("bind-mounting over /etc/opt");
    if (!opt.empty() && ::mount(opt.c_str(), "/opt", nullptr, MS_BIND, nullptr) != 0)
        return Failed("bind-mounting over /opt");
    return "";
}

std::string EnterNetworkNamespace(const std::string& name) {
    const bool plain = !name.empty() && name.size() <= 64 &&
                       name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_") == std::string::npos;
    if (!plain) return "not a network namespace name: \"" + name + "\"";
    const std::string path = "/run/netns/" + name;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return Failed(("opening " + path).c_str());
    const int entered = ::setns(descriptor, CLONE_NEWNET);
    const std::string failure = entered == 0 ? "" : Failed(("entering " + path).c_str());
    ::close(descriptor);
    return failure;
}

bool CanUsePrivateOptFolders(std::string& why) {
    static const std::string failure = [] {
        MakeMountPoint("/var/opt");
        MakeMountPoint("/etc/opt");
        MakeMountPoint("/opt");
        TemporaryFolder folder;
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(EnterPrivateOptFolders(folder.Path(), folder.Path(), folder.Path()).empty()
                        ? 0
                        : 1);
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
            return std::string("cannot start a child process");
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
        return std::string("this process may not make a private mount namespace "
                           "(needs root or user namespaces)");
    }();
    why = failure;
    return failure.empty();
}

OptFoldersRun RunInPrivateOptFolders(const std::string& program,
                                     const OptFoldersInvocation& invocation) {
    TemporaryFolder streams;
    const std::string input = streams.WriteFile("in", invocation.input);
    const std::string out = streams.Child("out");
    const std::string err = streams.Child("err");
    std::vector<std::string> arguments{invocation.programName.empty() ? program
                                                                      : invocation.programName};
    arguments.insert(arguments.end(), invocation.arguments.begin(), invocation.arguments.end());

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (Redirect(input, O_RDONLY, 0) < 0 || Redirect(out, O_WRONLY | O_CREAT, 1) < 0 ||
            Redirect(err, O_WRONLY | O_CREAT, 2) < 0)
            FailInChild(Failed("redirecting the standard streams"));
        if (invocation.closedStandardOutput) ::close(1);
        if (!invocation.networkNamespace.empty()) {
            const std::string network = EnterNetworkNamespace(invocation.networkNamespace);
            if (!network.empty()) FailInChild(network);
        }
        const std::string entered =
            EnterPrivateOptFolders(invocation.varOpt, invocation.etcOpt, invocation.opt);
        if (!entered.empty()) FailInChild(entered);
        if (!invocation.passwordFile.empty()) {
            const std::string bound = BindPasswordFile(invocation.passwordFile);
            if (!bound.empty()) FailInChild(bound);
        }
        if (!invocation.workFolder.empty() && ::chdir(invocation.workFolder.c_str()) != 0)
            FailInChild(Failed("chdir"));
        for (const char* name : cQueryToolVariables)
            ::unsetenv(name);
        UnsetLocaleVariables();
        for (const auto& [name, value] : invocation.environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::alarm(cRunPatienceSeconds);
        ::execv(program.c_str(), argv.data());
        FailInChild(Failed("exec"));
    }
    OptFoldersRun run;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadWholeFile(out);
    run.err = ReadWholeFile(err);
    return run;
}

} // namespace Testing
