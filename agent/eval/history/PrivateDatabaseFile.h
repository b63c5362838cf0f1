// The agent's per-user databases hold scripts and user names: their files are readable and
// writable by their owner only. SQLite gives a database's journal the mode of its database.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

// Makes the file at `location` when it is missing, with mode 0600, and sets an existing file to
// mode 0600. Where neither works (the folder is missing, the name is a folder) nothing happens:
// opening the database reports the failure.
void MakePrivateDatabaseFile(const FileLocation& location);
