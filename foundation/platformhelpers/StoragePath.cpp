// The data folder's location, kept for the process and made on demand.
#include "foundation/platformhelpers/StoragePath.h"

#include "foundation/fileio/ThrowFileError.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

FileLocation& DataLocation() {
    static FileLocation location;
    return location;
}

} // namespace

void StoragePath::SetDataLocation(const FileLocation& location) {
    DataLocation() = location;
}

FileLocation StoragePath::GetDataLocation() {
    const FileLocation& location = DataLocation();
    if (location.IsEmpty()) throw StoragePathNotSet();
    if (::mkdir(location.LibPath().begin(), 0777) != 0 && errno != EEXIST)
        ThrowFileError(location, errno);
    return location;
}
