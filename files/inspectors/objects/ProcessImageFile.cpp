// "image file" of a "process": the executable file of the process, found through the link of its
// process folder. Registered with the file values, which the process vocabulary cannot reach.
#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/io/system/ProcessNames.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/inspectors/solaris/processes/ProcessInspectors.h"

#include <cstring>

namespace {

// A regular file at the path of the process's executable; NoSuchObject when the link cannot be
// read, or names nothing (a deleted program) or something else.
file image_file_of_process(Of, const process& p) {
    char path[1024];
    const long pid = stringToPID(p.idText);
    if (pid < 0 || !ProcessIdToPath(static_cast<std::uint32_t>(pid), path, sizeof path))
        throw NoSuchObject();
    try {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(path);
        return FileOfWorldBinaryName(
            binary_string(UStringRef<Binary8Bit>(bytes, bytes + std::strlen(path))));
    } catch (const NoSuchObject&) {
        throw;
    } catch (const DebuggableException&) {
        throw NoSuchObject();
    }
}

const Prop imageFile("image file", "image files", &image_file_of_process);

} // namespace
