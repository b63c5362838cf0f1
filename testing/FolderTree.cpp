// A folder's tree as sorted lines of path, mode, owner and content.
#include "testing/FolderTree.h"

#include "testing/Fixtures.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace Testing {

// Walks the folder recursively, turns each entry into one string and sorts the strings, because
// directory iteration has no specified order and two snapshots have to compare equal as text.
std::string FolderTree(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // lstat describes a link itself rather than its target, so a symbolic link takes the link
        // branch below and its target's content is not read.
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::string line = entry.path().lexically_relative(folder).string() + " " +
                           std::to_string(status.st_mode) + " " + std::to_string(status.st_uid);
        if (S_ISREG(status.st_mode)) line += " " + ReadWholeFile(entry.path());
        if (S_ISLNK(status.st_mode)) line += " -> " + fs::read_symlink(entry.path()).string();
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string tree;
    for (const std::string& line : lines)
        tree += line + "\n";
    return tree;
}

} // namespace Testing
