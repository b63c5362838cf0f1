// A child process per bounded run, ended by SIGALRM when it overstays.
#include "testing/BoundedRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace Testing {

bool FinishesWithin(unsigned seconds, const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::alarm(seconds);
        try {
            body();
        } catch (...) {
            // Throwing is finishing: the body's own test says whether it should have.
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Testing
