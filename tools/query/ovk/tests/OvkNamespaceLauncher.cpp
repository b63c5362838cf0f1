// A small program that starts another one in the private namespace of the ovk program tests, for
// the co-process tests, in which the child-worker manager starts the program itself:
//
//   ovk_test_launcher <folder for /var/opt> <folder for /etc/opt> <program> [arguments...]
#include "testing/PrivateOptFolders.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: ovk_test_launcher var-opt etc-opt program [arguments...]\n", stderr);
        return 127;
    }
    const std::string entered = Testing::EnterPrivateOptFolders(argv[1], argv[2]);
    if (!entered.empty()) {
        std::fprintf(stderr, "ovk_test_launcher: %s\n", entered.c_str());
        return 127;
    }
    ::execv(argv[3], argv + 3);
    std::perror("ovk_test_launcher: exec");
    return 127;
}
