// The location of the running program, fixed once at start-up from its first argument.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

// Computes, stores and returns the program's location: the first argument, made absolute with
// the current directory when relative, resolved with realpath when that works, with the two
// installer-image paths of the agent and the query tool mapped to their installed paths. Never
// fails: without the current directory or realpath it keeps the path it has.
FileLocation ExecutableLocation(int argc, char** argv);
// The stored location; empty before the first ExecutableLocation(argc, argv).
FileLocation ExecutableLocation();
