// A small program that starts another one in the private folders of the agent's program tests:
//
//   zelclient_test_launcher [--private-processes] [--netns NAME] [--small-disk FOLDER BYTES]
//                           [--hostname NAME] [--var-tmp FOLDER] [--mount-point PATH]
//                           [--passwd FILE] (the options in any order)
//                           <folder for /var/opt> <folder for /etc/opt> <folder for /opt>
//                           <program> [arguments...]
//
// With --private-processes the program also sees only its own processes (a one-shot command
// that looks for a running agent by name finds none but itself) and the launcher waits for it.
// With --netns the program runs in the network namespace NAME (/run/netns/NAME), entered before
// the private folders.
// With --small-disk, FOLDER (a path as the program sees it, which must exist) is a file system
// of its own of BYTES bytes, empty, seen by the program alone: a disk that fills up.
// With --hostname the program runs under the computer name NAME, in a name namespace of its own.
// With --var-tmp, FOLDER stands in for /var/tmp, so that what the program keeps there is the
// test's alone.
// With --mount-point, PATH (as the program sees it, which must exist) is made a mount point of
// its own, bound onto itself: a folder that can be neither removed nor renamed.
// With --passwd, FILE stands in for /etc/passwd: the password database holds the test's users.
#include "testing/PrivateOptFolders.h"
#include "testing/PrivatePasswordFile.h"
#include "testing/PrivateProcessList.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The launcher's options, in any order before the folders.
struct LauncherOptions {
    bool privateProcesses = false;
    const char* network = nullptr;
    const char* smallDisk = nullptr;
    const char* smallDiskBytes = nullptr;
    const char* hostname = nullptr;
    const char* varTmp = nullptr;
    const char* mountPoint = nullptr;
    const char* passwd = nullptr;
};

// Takes the options off the front of argv; false on an option that lacks its values.
bool TakeOptions(int& argc, char**& argv, LauncherOptions& options) {
    const auto take = [&](const char* name, int values) {
        return std::strcmp(argv[1], name) == 0 && argc > values + 1;
    };
    while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
        int used = 2;
        if (std::strcmp(argv[1], "--private-processes") == 0) {
            options.privateProcesses = true;
            used = 1;
        } else if (take("--netns", 1)) {
            options.network = argv[2];
        } else if (take("--small-disk", 2)) {
            options.smallDisk = argv[2];
            options.smallDiskBytes = argv[3];
            used = 3;
        } else if (take("--hostname", 1)) {
            options.hostname = argv[2];
        } else if (take("--var-tmp", 1)) {
            options.varTmp = argv[2];
        } else if (take("--mount-point", 1)) {
            options.mountPoint = argv[2];
        } else if (take("--passwd", 1)) {
            options.passwd = argv[2];
        } else {
            return false;
        }
        argc -= used;
        argv += used;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    LauncherOptions options;
    const bool understood = TakeOptions(argc, argv, options);
    if (!understood || argc < 5) {
        std::fputs("usage: zelclient_test_launcher [--private-processes] [--netns name] "
                   "[--small-disk folder bytes] [--hostname name] [--var-tmp folder] "
                   "[--mount-point path] [--passwd file] var-opt etc-opt opt program "
                   "[arguments...]\n",
                   stderr);
        return 127;
    }
    if (options.network != nullptr) {
        const std::string joined = Testing::EnterNetworkNamespace(options.network);
        if (!joined.empty()) {
            std::fprintf(stderr, "zelclient_test_launcher: %s\n", joined.c_str());
            return 127;
        }
    }
    const std::string entered = Testing::EnterPrivateOptFolders(argv[1], argv[2], argv[3]);
    if (!entered.empty()) {
        std::fprintf(stderr, "zelclient_test_launcher: %s\n", entered.c_str());
        return 127;
    }
    if (options.hostname != nullptr &&
        (::unshare(CLONE_NEWUTS) != 0 ||
         ::sethostname(options.hostname, std::strlen(options.hostname)) != 0)) {
        std::perror("zelclient_test_launcher: setting the computer name");
        return 127;
    }
    if (options.varTmp != nullptr &&
        ::mount(options.varTmp, "/var/tmp", nullptr, MS_BIND, nullptr) != 0) {
        std::perror("zelclient_test_launcher: bind-mounting over /var/tmp");
        return 127;
    }
    if (options.mountPoint != nullptr &&
        ::mount(options.mountPoint, options.mountPoint, nullptr, MS_BIND, nullptr) != 0) {
        std::perror("zelclient_test_launcher: making the mount point");
        return 127;
    }
    if (options.passwd != nullptr) {
        const std::string bound = Testing::BindPasswordFile(options.passwd);
        if (!bound.empty()) {
            std::fprintf(stderr, "zelclient_test_launcher: %s\n", bound.c_str());
            return 127;
        }
    }
    if (options.smallDisk != nullptr &&
        ::mount("tmpfs", options.smallDisk, "tmpfs", MS_NOSUID | MS_NODEV,
                (std::string("size=") + options.smallDiskBytes).c_str()) != 0) {
        std::perror("zelclient_test_launcher: mounting the small disk");
        return 127;
    }
    if (!options.privateProcesses) {
        ::execv(argv[4], argv + 4);
        std::perror("zelclient_test_launcher: exec");
        return 127;
    }
    return Testing::RunWithPrivateProcessList([argv] {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execv(argv[4], argv + 4);
            std::perror("zelclient_test_launcher: exec");
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) return 127;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    });
}
