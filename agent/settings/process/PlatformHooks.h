// Platform hooks that have nothing to do on this platform: making a file world-readable and
// executable, and reading a file's four-part version resource.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <array>
#include <cstdint>
#include <optional>

// The four parts of a file's version resource.
using FileQuadVersion = std::array<std::uint16_t, 4>;

namespace UnixPlatform {

// Files here carry no version resource: always nothing.
std::optional<FileQuadVersion> TryGetFileQuadVersion(const FileLocation& location, bool flag);

} // namespace UnixPlatform

// Does nothing here and returns true.
bool EnableWorldReadAndExecute(const FileLocation& location, unsigned long flags);
// UnixPlatform::TryGetFileQuadVersion.
std::optional<FileQuadVersion> TryGetFileQuadVersion(const FileLocation& location, bool flag);
