// Running a piece of a test in a forked child inside private agent folders, its text coming back
// through a pipe: the agent's storage and masthead locations are fixed once per process, so each
// run that needs its own folders runs in a child of its own.
#pragma once

#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

namespace Testing {

// Runs `body` in a forked child that sees `varOpt` as /var/opt and `etcOpt` as /etc/opt (the
// agent's storage and masthead locations are fixed per process, so each run has its own) and
// answers what `body` returned, or "!" and what failed.
inline std::string RunInChild(const std::string& varOpt, const std::string& etcOpt,
                              const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "!pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string out;
        const std::string entered = Testing::EnterPrivateOptFolders(varOpt, etcOpt);
        if (!entered.empty()) {
            out = "!" + entered;
        } else {
            ::unsetenv("ZELClientActionMastheadPath");
            // The crypto library builds are linked beside the test program.
            ::setenv("ZEL_LIBPATH", Testing::BuildPath(ZEL_CRYPTO_BUILDS).c_str(), 1);
            try {
                out = body();
            } catch (const std::exception& error) {
                out = std::string("!exception: ") + error.what();
            }
        }
        const char* data = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t written = ::write(pipeFds[1], data, left);
            if (written <= 0) break;
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string in;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        in.append(buffer, got);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (in.empty()) return "!the child wrote nothing (status " + std::to_string(status) + ")";
    return in;
}

} // namespace Testing
