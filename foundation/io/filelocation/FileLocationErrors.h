// The file errors of the location algebra: an empty location where a path is needed, and the
// parent of the root or of a single relative component. They carry no data of their own:
// FileIOError's message names the class, the location and the code. (A binary path that cannot
// be split throws BinaryManipulationNotSupported, BinaryManipulationNotSupported.h.)
#pragma once

#include "foundation/io/fileerrors/FileIOError.h"

// An operation that needs a path was given the empty location. No location, code 0.
class EmptyFileLocationError : public FileIOError {
public:
    EmptyFileLocationError() : FileIOError(0) {}
};

// The parent of the root folder was asked for. Names the location, code 0.
class RootHasNoParent : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// The parent of a path without any '/' (a single relative component) was asked for. Names the
// location, code 0.
class InvalidFileLocation : public FileIOError {
public:
    using FileIOError::FileIOError;
};

// Registers the copiers of the classes above and of the file-name errors (FileNameErrors.h)
// after the shared file errors' copiers, so that a copy keeps the most derived class. Registering
// again changes nothing. Returns true.
bool InitializeFileLocationErrorCopiers();

// Set once per program, before main, in every program that includes this header.
inline const bool fileLocationErrorCopiersInitialized = InitializeFileLocationErrorCopiers();
