// A folder's whole tree in a form that compares: what the tests of file commands check before and
// after a command that must, or must not, have touched it.
#pragma once

#include <string>

namespace Testing {

// Every entry below `folder`, one line each and sorted: its path relative to the folder, its
// mode (kind and permission bits) and owner, a file's content or a link's target.
std::string FolderTree(const std::string& folder);

} // namespace Testing
