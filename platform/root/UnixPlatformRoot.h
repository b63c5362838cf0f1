// UnixPlatform::PlatformRoot and PlatformPath: where the platform layer finds the files of the
// machine it describes. Every stand-in that reads a fixture tree in place of a platform facility
// (package databases, service repositories, zones) reads it below one folder, the platform root,
// named by the environment variable ZEL_PLATFORM_ROOT; unset or empty, it is "/", the machine
// itself.
#pragma once

#include <string>
#include <string_view>

namespace UnixPlatform {

// The name of the environment variable that names the platform root.
inline constexpr const char* platformRootVariable = "ZEL_PLATFORM_ROOT";

// The platform root as the environment names it now: ZEL_PLATFORM_ROOT, or "/" when that is unset
// or empty. Read afresh on every call; the text is used as it stands (bytes, not checked).
std::string PlatformRoot();

// The path that the absolute platform path `path` (such as "/var/sadm/pkg") has below the
// platform root: the root's path without trailing '/', then `path`. Under the root "/" it is
// `path` itself. A path without a leading '/' is taken as if it had one.
//   root "/"          "/var/sadm/pkg" -> "/var/sadm/pkg"
//   root "/tmp/m/"    "/var/sadm/pkg" -> "/tmp/m/var/sadm/pkg"
std::string PlatformPath(std::string_view path);

} // namespace UnixPlatform
