// The source and build trees of this build, for tests. The definitions that name files of the
// trees hold paths relative to the root of their tree, so that the compiler sees the same text in
// every checkout and a second checkout reuses the first one's cached objects; these make the paths
// whole again.
#pragma once

#include <string>
#include <string_view>

namespace Testing {

// `relative` below the root of the source tree.
std::string SourcePath(std::string_view relative);
// `relative` below the root of the build tree.
std::string BuildPath(std::string_view relative);

} // namespace Testing
