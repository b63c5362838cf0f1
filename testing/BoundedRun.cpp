// A child process per bounded run, ended by SIGALRM when it overstays.
#include "testing/BoundedRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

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

std::string AnswerWithin(unsigned seconds, const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(seconds);
        const std::string answer = body();
        (void)!::write(channel[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    if (child < 0) return "no child";
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return "no child";
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? "waited" : answer;
}

} // namespace Testing
