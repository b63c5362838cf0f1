// The roots of the two trees, the only absolute paths a test build compiles in.
#include "testing/SourceTree.h"

namespace Testing {

namespace {

std::string Below(std::string_view root, std::string_view relative) {
    std::string path(root);
    if (!relative.empty() && relative != ".") {
        path += '/';
        path += relative;
    }
    return path;
}

} // namespace

std::string SourcePath(std::string_view relative) {
    return Below(ZEL_SOURCE_TREE_ROOT, relative);
}

std::string BuildPath(std::string_view relative) {
    return Below(ZEL_BUILD_TREE_ROOT, relative);
}

} // namespace Testing
