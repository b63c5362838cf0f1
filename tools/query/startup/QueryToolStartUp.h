// Start-up steps that ovk and xovk take alike: reaping the children that inspectors start, and
// taking the storage folder from the query tools' options.
#pragma once

// Installs handle_sigchld for SIGCHLD (empty mask, no flags: a blocked read is interrupted and
// the reader retries).
void initSignals();
// Reaps every child that has ended, without blocking; keeps errno.
void handle_sigchld(int);

// Makes the storage folder of the query tools' options (OVKOptionsManager) the process's
// storage folder. When the options give the empty location, writes "Error: Can't find data
// location." and a line feed to standard error instead and returns false: the tool must end.
bool SetStorageLocationFromOptions();
