// The start-up steps of ovk that stand apart from its drivers: keeping the standard descriptors
// taken, finding the action site's masthead, and setting up the crypto library in the FIPS mode
// the configuration asks for.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

// Puts /dev/null, opened the wrong way round, on each of descriptors 0, 1 and 2 that was closed
// when ovk started: no file opened later takes its number, and reading or writing it fails as
// it would have, so that a closed standard output is still a failure to write the answers.
void KeepStandardDescriptorsTaken();

// The masthead named by ZELClientActionMastheadPath, else "/etc/opt/ZELClient/actionsite.azqm"
// (whether or not it exists). Says on standard error which one is used.
FileLocation FindMastheadLocation();

// Writes `text` and a line feed to standard error: the message sink of the crypto set-up.
void FipsLogFunction(const char* text);

// Sets up the crypto library and its FIPS mode for `masthead`, reporting failures on standard
// error; false when ovk must stop. Outside FIPS mode only the library's loading is done now; the
// rest waits for the first question that needs the library, and a failure there ends ovk with
// status 255 after its reasons.
bool SetUpOVKCrypto(const FileLocation& masthead);
