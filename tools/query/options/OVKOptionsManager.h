// OVKOptionsManager: the query tools' view of the agent's two folder options, the storage folder
// ("StoragePath") and the library folder ("LibPath"), read from the agent's settings files the
// way the agent reads them. Unlike the agent's options, a missing setting is answered with the
// built-in default and never written back: running a query tool leaves the settings untouched.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

class OVKOptionsManager {
public:
    // The process's manager, made on the first call; making it has the settings files parsed.
    static OVKOptionsManager& The();

    OVKOptionsManager(const OVKOptionsManager&) = delete;
    OVKOptionsManager& operator=(const OVKOptionsManager&) = delete;

    // Each value is read on its first call and kept for the life of the process, whatever the
    // settings files say later. A setting stored with an empty value gives the empty location.
    const FileLocation& StorageLocation() const;
    const FileLocation& LibLocation() const;

private:
    OVKOptionsManager();
};
