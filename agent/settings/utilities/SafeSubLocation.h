// MakeSafeSubLocation: the location that an untrusted relative path names inside a base folder,
// never above it. The rule works on the text alone and never looks at the file system.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <string>
#include <vector>

// The text up to its first NUL, split at every "/" and "\", empty components kept.
std::vector<std::string> BreakPath(const UStringRef<UTF8>& path);
// Drops empty components and "."; a ".." drops itself and the component before it, when there
// is one.
void ResolvePath(std::vector<std::string>& components);
// `base` with the resolved components of `path` appended, one child name each.
FileLocation MakeSafeSubLocation(const FileLocation& base, const UStringRef<UTF8>& path);
