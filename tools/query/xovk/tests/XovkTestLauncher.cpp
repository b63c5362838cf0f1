// Starts a program in the private namespace of the xovk program tests: test folders stand in for
// /var/opt, /etc/opt and /tmp, so that the program's temporary files can be watched without
// other programs' files in the way. With "ro" the stand-in of /tmp is read-only.
//
//   xovk_test_launcher <var-opt> <etc-opt> <tmp> rw|ro <working folder> <program> [arguments...]
#include "testing/PrivateOptFolders.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "xovk_test_launcher: %s: %s\n", what.c_str(), std::strerror(errno));
    return 127;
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
    if (::mount(argv[3], "/tmp", nullptr, MS_BIND, nullptr) != 0)
        return Fail("bind-mounting over /tmp");
    if (std::strcmp(argv[4], "ro") == 0 &&
        ::mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return Fail("making /tmp read-only");
    ::execv(argv[6], argv + 6);
    return Fail("exec");
}
