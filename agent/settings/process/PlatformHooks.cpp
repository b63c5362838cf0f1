// The platform hooks without work on this platform.
#include "agent/settings/process/PlatformHooks.h"

namespace UnixPlatform {

std::optional<FileQuadVersion> TryGetFileQuadVersion(const FileLocation&, bool) {
    return std::nullopt;
}

} // namespace UnixPlatform

bool EnableWorldReadAndExecute(const FileLocation&, unsigned long) {
    return true;
}

std::optional<FileQuadVersion> TryGetFileQuadVersion(const FileLocation& location, bool flag) {
    return UnixPlatform::TryGetFileQuadVersion(location, flag);
}
