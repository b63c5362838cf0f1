// The start-up of xovk before any X call: the executable's location, the SIGCHLD handler, the
// file-creation mask, the storage and library folders, the masthead, the character sets, the
// crypto library and the inspector library list.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <optional>

// The masthead named by ZELClientActionMastheadPath; without it the default
// "/etc/opt/ZELClient/actionsite.azqm", after saying so on standard error.
FileLocation XOVKMastheadLocation();

// Sets up the crypto library and its FIPS mode for `masthead`, without messages; false when
// xovk must stop. An exception is reported on standard error and gives false.
bool SetUpXOVKCrypto(const FileLocation& masthead);

// All the steps in order; the exit status (255) when one of them ends the program, none when
// the window may be opened.
std::optional<int> PrepareXOVK(int argc, char** argv);
