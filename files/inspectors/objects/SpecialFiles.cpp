// Symbolic links and special files: making the values, and their types and lookups.
#include "files/inspectors/objects/SpecialFiles.h"

#include "relevance/engine/registry/InspectorFunctions.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <sys/stat.h>

namespace {

// The special file at `path` when its followed type is `typeBits` (either of two for devices).
template <class T>
T SpecialFileOf(const inspector_string& path, mode_t typeBits, mode_t otherTypeBits) {
    T value(filesystem_object::OfWorld(path));
    const mode_t type = value.Info().Stats().targetStatus.st_mode & S_IFMT;
    if (type != typeBits && type != otherTypeBits) throw NoSuchObject();
    return value;
}

} // namespace

symbolic_link::symbolic_link(const FileLocation& location) : location_(location), info_(location) {
    info_.init(true, true);
    if (info_.State() != FileStats::link && info_.State() != FileStats::danglingLink)
        throw NoSuchObject();
}

symbolic_link SymlinkOfWorld(const inspector_string& path) {
    return symbolic_link(filesystem_object::OfWorld(path));
}

device_file DeviceFileOfWorld(const inspector_string& path) {
    return SpecialFileOf<device_file>(path, S_IFCHR, S_IFBLK);
}

fifo_file FifoFileOfWorld(const inspector_string& path) {
    return SpecialFileOf<fifo_file>(path, S_IFIFO, S_IFIFO);
}

socket_file SocketFileOfWorld(const inspector_string& path) {
    return SpecialFileOf<socket_file>(path, S_IFSOCK, S_IFSOCK);
}

inspector_string SymlinkAsString(const symbolic_link& link) {
    const UStringRef<UTF8> path = link.Location().PathRef();
    return AsPlainInspectorString(ConstData(path.begin(), path.end()));
}

namespace {

using FC = FingerprintingChoice;

const Type<symbolic_link, FC::notFingerprinted> symlinkType;
const Cast<symbolic_link, inspector_string> symlinkAsString("string", &SymlinkAsString,
                                                            DependsOnlyOnParameters);
const Prop symlinkOfWorld("symlink", "symlinks", &SymlinkOfWorld);

const DerivedType<device_file, filesystem_object, FC::notFingerprinted> deviceFileType;
const Prop deviceFileOfWorld("device file", "device files", &DeviceFileOfWorld);
const DerivedType<fifo_file, filesystem_object, FC::notFingerprinted> fifoFileType;
const Prop fifoFileOfWorld("fifo file", "fifo files", &FifoFileOfWorld);
const DerivedType<socket_file, filesystem_object, FC::notFingerprinted> socketFileType;
const Prop socketFileOfWorld("socket file", "socket files", &SocketFileOfWorld);

} // namespace
