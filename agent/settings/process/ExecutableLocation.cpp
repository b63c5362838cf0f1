// Fixing the location of the running program.
#include "agent/settings/process/ExecutableLocation.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct StoredLocation {
    std::mutex mutex;
    FileLocation location;
};

StoredLocation& Stored() {
    static StoredLocation stored;
    return stored;
}

std::string MadeAbsolute(std::string path) {
    if (path.starts_with('/')) return path;
    char directory[1024];
    if (!::getcwd(directory, sizeof directory)) return path;
    return std::string(directory) + "/" + path;
}

std::string Resolved(const std::string& path) {
    // realpath allocates its result: a fixed buffer shorter than PATH_MAX could be overrun.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

std::string Installed(const std::string& path) {
    static const std::string image = "/tmp/tcloop/zelSetup/mnt/sda1";
    if (path == image + "/opt/ZELClient/bin/ZELClient") return "/opt/ZELClient/bin/ZELClient";
    if (path == image + "/opt/ZELClient/bin/ovk") return "/opt/ZELClient/bin/ovk";
    return path;
}

FileLocation LocationOf(const std::string& localPath) {
    try {
        return FileLocation(UnixPlatform::FileLocation(localPath.c_str()));
    } catch (...) {
        // Bytes the locale cannot decode: keep them as they are.
        const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(localPath.data());
        return FileLocation(
            UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + localPath.size())));
    }
}

} // namespace

FileLocation ExecutableLocation(int argc, char** argv) {
    const std::string first = argc > 0 && argv && argv[0] ? argv[0] : "";
    FileLocation location = LocationOf(Installed(Resolved(MadeAbsolute(first))));
    auto& stored = Stored();
    const std::lock_guard<std::mutex> lock(stored.mutex);
    stored.location = location;
    return location;
}

FileLocation ExecutableLocation() {
    auto& stored = Stored();
    const std::lock_guard<std::mutex> lock(stored.mutex);
    return stored.location;
}

FileLocation RunningProgramLocation() {
    std::string path(PATH_MAX, '\0');
    const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
    // A target cut to the buffer's size could name another file.
    if (size <= 0 || static_cast<std::size_t>(size) >= path.size()) return FileLocation();
    path.resize(static_cast<std::size_t>(size));
    return LocationOf(path);
}
