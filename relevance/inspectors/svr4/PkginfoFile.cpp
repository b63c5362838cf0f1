// Opening a package instance's pkginfo file by the bytes of its path.
#include "relevance/inspectors/svr4/PkginfoFile.h"

#include "foundation/io/fileio/UnixFileInfo.h"
#include "relevance/inspectors/svr4/PackageLines.h"

#include <string>

std::optional<OpenedPkginfo> OpenPkginfo(std::string_view packageDir, std::string_view instance) {
    std::string path;
    path.reserve(packageDir.size() + instance.size() + pkginfoFilename.size() + 2);
    path.append(packageDir).append("/").append(instance).append("/").append(pkginfoFilename);
    // The names are bytes of the local character set: a binary location hands them to the system
    // as they are, whatever the locale can decode.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
    const FileLocation location(
        UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + path.size())));
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    if (!info.Exists() || info.Size() > static_cast<std::uint64_t>(maximumPkginfoSize))
        return std::nullopt;
    OpenedPkginfo opened{AutoFILEOpen(location, "r"), info.Size()};
    if (!opened.file) return std::nullopt;
    return opened;
}
