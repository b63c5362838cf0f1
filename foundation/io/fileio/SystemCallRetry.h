// System-call wrappers that repeat a call interrupted by a signal: each calls again while the
// call returns -1 with errno EINTR, and returns the last result (errno as the call left it).
// The lock files of the evaluation contexts open, lock, unlock and close through them.
#pragma once

#include <fcntl.h>

int RETRY_open(const char* path, int flags);
int RETRY_open3(const char* path, int flags, mode_t mode);
int RETRY_close(int descriptor);
// `lock` is the flock record of the file-lock commands (F_SETLK, F_SETLKW, F_GETLK).
int RETRY_fcntl(int descriptor, int command, struct flock* lock);
