// Fuzz target: arbitrary bytes as the related-file list of a download in its work folder, read
// with and without deleting a bad file. Reading never fails: a bad file gives an empty list (and
// is deleted when asked), a good one gives plain file names only, which write out and read back
// the same; nothing but the list's own file ever stands in the folder afterwards.
#include "agent/actions/downloads/RelatedFilenameInfo.h"
#include "foundation/core/textview/StdTextViews.h"
#include "fuzz/targets/FuzzSupport.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const Fuzz::ScratchFolder& Folder() {
    static const Fuzz::ScratchFolder folder("download-info", "sha1_1_ab12");
    return folder;
}

std::vector<std::string> Entries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void Read(const std::uint8_t* data, std::size_t size, bool deleteIfBad) {
    const Fuzz::ScratchFolder& folder = Folder();
    folder.Write(data, size);
    const FileLocation work(StdToUTF8Ref(folder.path));
    const auto info =
        RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(work, "sha1_1_ab12", deleteIfBad);
    Fuzz::Require(info != nullptr);
    if (info->names.empty()) {
        Fuzz::Require(!info->isSynonym || !deleteIfBad);
        if (deleteIfBad) Fuzz::Require(!Exists(folder.file));
    } else {
        Fuzz::Require(Exists(folder.file));
        for (const DownloadNameOfFile& entry : info->names)
            Fuzz::Require(PlainName(entry.name));
        // What was read writes out and reads back the same.
        Fuzz::Require(SaveDownloadInfoFileListToFile(*info, work, "sha1_2_cd34"));
        const auto again =
            RelatedFilenameInfo::ReadDownloadInfoFileListFromFile(work, "sha1_2_cd34", true);
        Fuzz::Require(again->isSynonym == info->isSynonym);
        Fuzz::Require(again->names.size() == info->names.size());
        for (std::size_t i = 0; i < info->names.size(); ++i) {
            Fuzz::Require(again->names[i].name == info->names[i].name);
            Fuzz::Require(again->names[i].dlIndex == info->names[i].dlIndex);
        }
        ::unlink((folder.path + "/sha1_2_cd34").c_str());
    }
    for (const std::string& name : Entries(folder.path))
        Fuzz::Require(name == "sha1_1_ab12");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Read(data, size, false);
    Read(data, size, true);
    return 0;
}
