// Descriptor hygiene for starting child programs: find the highest open descriptor before fork,
// and mark a range close-on-exec in the forked child before exec, so that a started program
// inherits only what it must.
#pragma once

// The highest descriptor number open in this process (read from /proc/<pid>/fd), or 0 when it
// cannot be determined. The directory's own descriptor is counted, so treat it as an upper bound.
int HighestFileDescriptor();

// Sets FD_CLOEXEC (and only it) on every descriptor from `first` to `last` inclusive, except the
// `keepCount` descriptors listed in `keep`. Failures (closed descriptors) are ignored; nothing
// happens when first > last. Safe to call between fork and exec: it makes no allocation.
void CloseFileDescriptors(int first, int last, const int* keep, unsigned keepCount);
