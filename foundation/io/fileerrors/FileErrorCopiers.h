// Copiers for the file errors, so that a file error caught on one thread can be kept and thrown
// again, with its class, code and paths, on another (foundation/text/errors/ExceptionCopier.h).
// They are registered during static initialisation by every program that uses any of these classes:
// the headers of the classes include this one, whose flag below runs the registration.
#pragma once

// Registers the copiers of FileIOError, FormatError, BadFileNameError and the twelve kinds of
// FileIOError, each base before the classes derived from it, so that a copy keeps the most
// derived class. Registering again changes nothing. Returns true.
bool InitializeFileErrorCopiers();

// Set once per program, before main.
inline const bool fileErrorCopiersInitialized = InitializeFileErrorCopiers();
