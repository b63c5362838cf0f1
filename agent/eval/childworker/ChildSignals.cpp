// ResetSignalsForExec.
#include "agent/eval/childworker/ChildSignals.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's signal numbers (1 to 64) and the size of its signal set. The C library's
// sigaction refuses the two signals it keeps for itself, which may be ignored all the same: the
// kernel's call reaches them too.
constexpr int cKernelSignals = 64;
constexpr unsigned long cKernelSignalSetSize = cKernelSignals / 8;

// The kernel's form of an action. Its first member is the handler on every architecture, and an
// action of all zeros is the default action with no flags and an empty mask.
struct KernelAction {
    void (*handler)(int);
    unsigned long words[7];
};

bool IsIgnored(int number) {
    KernelAction current{};
    return ::syscall(SYS_rt_sigaction, number, nullptr, &current, cKernelSignalSetSize) == 0 &&
           current.handler == SIG_IGN;
}

} // namespace

void ResetSignalsForExec() {
    const KernelAction byDefault{};
    for (int number = 1; number <= cKernelSignals; ++number)
        if (IsIgnored(number))
            ::syscall(SYS_rt_sigaction, number, &byDefault, nullptr, cKernelSignalSetSize);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}
