// The package-administration lookups over the package directory below the platform root.
#include "platform/adm/UnixPackageAdmin.h"

#include "platform/root/UnixPlatformRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UnixPlatform {

const char* pkgdir = nullptr;

namespace {

// The storage behind pkgdir.
std::string& PackageDirectory() {
    static std::string directory;
    return directory;
}

// Whether `path` names a regular file that can be opened for reading.
bool IsReadableFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor == -1) return false;
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    return regular;
}

} // namespace

int pkginfo(struct pkginfo* info, const char* pkginst, const char* arch, const char* version) {
    std::string& directory = PackageDirectory();
    directory = PlatformPath("/var/sadm/pkg");
    pkgdir = directory.c_str();
    if (info == nullptr || pkginst == nullptr || *pkginst == '\0') return -1;
    if (arch != nullptr || version != nullptr) return -1;
    if (!IsReadableFile(directory + "/" + pkginst + "/pkginfo")) return -1;
    info->pkginst = pkginst;
    return 0;
}

} // namespace UnixPlatform
