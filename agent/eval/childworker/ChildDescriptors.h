// Descriptor hygiene for starting child programs: mark every descriptor above the standard ones
// close-on-exec in the forked child before exec, so that a started program inherits only what it
// must; and the older pair, the highest open descriptor found before fork and a range marked.
#pragma once

// The highest descriptor number open in this process (read from /proc/<pid>/fd), or 0 when it
// cannot be determined. The directory's own descriptor is counted, so treat it as an upper bound.
int HighestFileDescriptor();

// Sets FD_CLOEXEC (and only it) on every descriptor from `first` to `last` inclusive, except the
// `keepCount` descriptors listed in `keep`. Failures (closed descriptors) are ignored; nothing
// happens when first > last. Safe to call between fork and exec: it makes no allocation.
void CloseFileDescriptors(int first, int last, const int* keep, unsigned keepCount);

// Sets FD_CLOEXEC on every descriptor from `first` up, whatever is open at the time of the call,
// except the `keepCount` descriptors listed in `keep`. No bound taken earlier is needed, so a
// descriptor that another thread opened just before the fork is marked too. Safe to call between
// fork and exec: it makes system calls only.
void MarkDescriptorsCloseOnExecFrom(int first, const int* keep, unsigned keepCount);
