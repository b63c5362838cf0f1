// The file helpers of the download tests: locations from paths, whole files read, what exists,
// the sorted names of a folder and the SHA-1 of some bytes.
#pragma once

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace DownloadTest {

inline FileLocation At(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

inline std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Something is at the path, a dangling link too.
inline bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

inline std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string Sha1Of(const std::string& bytes) {
    OpenSSLHashReceiver receiver;
    receiver(nidSHA1);
    StartReceiveAndEnd(receiver, ConstData(std::string_view(bytes)));
    return receiver.Value().AsHexString();
}

} // namespace DownloadTest
