// JobProcessIsRunning: whether any process of an operating-system session is still there; a
// "wait" whose completion is "job" waits on the session its program leads. The processes are
// read from the process file system (UnixPlatform::ProcFileSystemRoot, a fixture tree in tests).
#pragma once

#include <cstdint>

// True when some process of the session `sessionId` (not only its leader) exists and has not
// ended: a zombie waiting to be reaped counts as ended. Entries that cannot be opened or read
// whole, or whose record is malformed, are skipped; a process file system that cannot be listed
// gives false.
bool JobProcessIsRunning(std::int32_t sessionId);
