// Database files made or narrowed to mode 0600 before SQLite opens them.
#include "agent/eval/history/PrivateDatabaseFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

void MakePrivateDatabaseFile(const FileLocation& location) {
    // The bytes SQLite is given for the location, whatever the locale.
    const UStringRef<Binary8Bit> bytes = location.BinaryPathRef();
    const std::string path(reinterpret_cast<const char*>(bytes.begin()), bytes.SizeInUnits());
    if (path.empty() || path.find('\0') != std::string::npos) return;
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (descriptor < 0) return;
    // A file made before keeps its owner; only its mode narrows.
    ::fchmod(descriptor, 0600);
    ::close(descriptor);
}
