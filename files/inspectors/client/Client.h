// The relevance "client": the agent itself, seen as its executable file, so that everything an
// "application" answers applies to it. Its own properties read the agent's state through the
// interfaces of the evaluating program's context.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/io/filelocation/FileLocation.h"

class client : public application {
public:
    static constexpr const char* inspectorTypeName = "client";

    // The application at `location`; NoSuchObject unless it is an existing regular file.
    explicit client(const FileLocation& location);

    // The agent's executable location from the context's storage interface: NoInspectorContext
    // without the interface, InspectorStorageContextError without its executable location.
    static FileLocation GetExecutableLocation();
};

// Forgets the process-wide client value of the world property "client".
void ResetClientForTesting();

namespace UnixPlatform {

// The client of the agent's executable location.
client client_of_world();

} // namespace UnixPlatform
