// StoragePath: the agent's data folder as the foundation reaches it. The agent names the folder
// at start-up (its storage layout is its own business); GetDataLocation makes the folder when it
// does not exist yet.
#pragma once

#include "foundation/exceptions/DebuggableException.h"
#include "foundation/filelocation/FileLocation.h"

// The data folder was asked for before the agent named it.
class StoragePathNotSet : public DebuggableException {};

class StoragePath {
public:
    StoragePath() = delete;

    // Names the data folder. For start-up (and tests), before other threads use it.
    static void SetDataLocation(const FileLocation& location);
    // The data folder, made (one level) when missing. Throws StoragePathNotSet before
    // SetDataLocation, and the file layer's error when the folder cannot be made.
    static FileLocation GetDataLocation();
};
