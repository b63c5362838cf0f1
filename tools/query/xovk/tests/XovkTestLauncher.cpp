// Starts a program in the private namespace of the xovk program tests: test folders stand in for
// /var/opt, /etc/opt and /tmp, so that the program's temporary files can be watched without
// other programs' files in the way. With "ro" the stand-in of /tmp is read-only. A program below
// /tmp (a build tree there) stays reachable: its top folder of /tmp is mounted back in the
// stand-in.
//
//   xovk_test_launcher <var-opt> <etc-opt> <tmp> rw|ro <working folder> <program> [arguments...]
#include "testing/PrivateOptFolders.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "xovk_test_launcher: %s: %s\n", what.c_str(), std::strerror(errno));
    return 127;
}

// The top folder of /tmp that holds `program` ("/tmp/build" for "/tmp/build/tools/xovk"), or
// an empty text when the program does not lie below /tmp.
std::string TopFolderBelowTmp(const char* program) {
    char resolved[PATH_MAX];
    if (::realpath(program, resolved) == nullptr) return "";
    const std::string path = resolved;
    if (!path.starts_with("/tmp/")) return "";
    return path.substr(0, path.find('/', 5));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fputs("usage: xovk_test_launcher var-opt etc-opt tmp rw|ro folder program "
                   "[arguments...]\n",
                   stderr);
        return 127;
    }
    const std::string entered = Testing::EnterPrivateOptFolders(argv[1], argv[2]);
    if (!entered.empty()) {
        std::fprintf(stderr, "xovk_test_launcher: %s\n", entered.c_str());
        return 127;
    }
    // The working folder first: it may lie below /tmp.
    if (::chdir(argv[5]) != 0) return Fail("chdir");
    const std::string kept = TopFolderBelowTmp(argv[6]);
    const int keptFolder = kept.empty() ? -1 : ::open(kept.c_str(), O_PATH | O_DIRECTORY);
    if (!kept.empty() && keptFolder < 0) return Fail("opening " + kept);
    if (::mount(argv[3], "/tmp", nullptr, MS_BIND, nullptr) != 0)
        return Fail("bind-mounting over /tmp");
    if (keptFolder >= 0) {
        const std::string source = "/proc/self/fd/" + std::to_string(keptFolder);
        if (::mkdir(kept.c_str(), 0755) != 0 && errno != EEXIST) return Fail("mkdir " + kept);
        if (::mount(source.c_str(), kept.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return Fail("mounting " + kept + " back");
        ::close(keptFolder);
    }
    if (std::strcmp(argv[4], "ro") == 0 &&
        ::mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return Fail("making /tmp read-only");
    ::execv(argv[6], argv + 6);
    return Fail("exec");
}
