// Children reaped by a SIGCHLD handler keep their exit status: ReapFinishedChildren, safe in a
// signal handler, reaps every finished child into a fixed table, and WaitForChild, which code
// that started a child calls in place of waitpid, finds the status there when the handler was
// first.
#pragma once

#include <sys/types.h>

// Reaps every finished child and keeps its wait status. Async-signal-safe; keeps errno. When the
// table is full (children nobody waits for), the oldest kept statuses are overwritten.
void ReapFinishedChildren();

// waitpid(pid, &status, options) for one child (`pid` > 0); when the child was reaped by
// ReapFinishedChildren, its kept status (taken out of the table) and `pid`. Otherwise what
// waitpid answers (0 while it runs with WNOHANG, -1 with errno on failure).
pid_t WaitForChild(pid_t pid, int& status, int options);
