// The exception copiers of the network and download error family, of the file errors and of the
// general exceptions, so that any of them caught on one thread can be kept and thrown again, with
// its class and data, later or on another thread (foundation/text/errors/ExceptionCopier.h). Every
// header of the family includes this one, so every program that uses the family registers them
// during static initialisation.
#pragma once

// Registers the copiers of std::exception, ExceptionPL, the HTTP errors, the download errors and
// the file errors, each base class before the classes derived from it, so that a copy keeps the
// most derived registered class. Registering again changes nothing. Returns true.
bool InitializeExceptionCopiers();

// Set once per program, before main.
inline const bool exceptionCopiersInitialized = InitializeExceptionCopiers();
