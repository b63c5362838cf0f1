// The location of the running program, fixed once at start-up from its first argument, and the
// program file the system says the process runs.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

// Computes, stores and returns the program's location: the first argument, made absolute with
// the current directory when relative, resolved with realpath when that works, with the two
// installer-image paths of the agent and the query tool mapped to their installed paths. Never
// fails: without the current directory or realpath it keeps the path it has.
FileLocation ExecutableLocation(int argc, char** argv);
// The stored location; empty before the first ExecutableLocation(argc, argv).
FileLocation ExecutableLocation();
// The program file this process runs, as the system names it (/proc/self/exe), whatever the
// first argument says (a bare name found through PATH, or any text the caller chose); empty when
// the system cannot tell.
FileLocation RunningProgramLocation();
