// The start-up steps shared by the query tools.
#include "tools/query/startup/QueryToolStartUp.h"

#include "files/storage/StoragePath.h"
#include "tools/query/options/OVKOptionsManager.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

void handle_sigchld(int) {
    const int savedErrno = errno;
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = savedErrno;
}

void initSignals() {
    struct sigaction action {};
    action.sa_handler = handle_sigchld;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGCHLD, &action, nullptr);
}

bool SetStorageLocationFromOptions() {
    const FileLocation& storage = OVKOptionsManager::The().StorageLocation();
    if (storage.IsEmpty()) {
        std::fputs("Error: Can't find data location.\n", stderr);
        return false;
    }
    StoragePath::SetStorageLocation(storage);
    return true;
}
