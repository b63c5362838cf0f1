// The signal state a started program begins with: the agent ignores some signals (SIGXFSZ, so
// that a full file system fails a write instead of ending the agent) and blocks others on some
// threads; exec keeps both, so a forked child puts them back to the defaults before exec.
#pragma once

// Sets every ignored signal back to its default action and unblocks every signal of the calling
// thread. Handlers are left to exec, which resets them. Safe to call between fork and exec: it
// makes system calls only.
void ResetSignalsForExec();
