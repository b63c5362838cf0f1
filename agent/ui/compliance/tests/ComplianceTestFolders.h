// A storage folder of the compliance tests' own, holding the request and response folders, and
// small file helpers.
#pragma once

#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

class ComplianceStorage {
public:
    // Whether the response folder is there, as an installation makes it; the agent never does.
    enum class Installation { WithResponseFolder, WithoutResponseFolder };

    explicit ComplianceStorage(Installation installation = Installation::WithResponseFolder) {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        if (installation == Installation::WithResponseFolder)
            ::mkdir(ResponseFolder().c_str(), 0755);
    }
    std::string Request() const { return storage.Child("RequestDir/request.xml"); }
    std::string Response() const { return storage.Child("ResponseDir/response.xml"); }
    std::string RequestFolder() const { return storage.Child("RequestDir"); }
    std::string ResponseFolder() const { return storage.Child("ResponseDir"); }

    Testing::TemporaryFolder storage;
    // A folder beside the storage: what a hostile request points at.
    Testing::TemporaryFolder outside;
};

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWhole(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
