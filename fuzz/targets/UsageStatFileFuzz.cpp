// Fuzz target: arbitrary bytes as an application-usage statistics file. The bytes are written as
// the ".stat" file of one identity in a temporary folder of this process (rewritten per input),
// counted and loaded into an image sized as the process table sizes it, then the image's paths
// are freed. The only failures allowed are the reader's documented errors; a load never reports
// more records than the image has room for. The bytes are also read as a path list directly.
#include "agent/main/ProcessStatFiles.h"

#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace {

using Fuzz::Require;

UStringRef<UTF8> Ref(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

// Loads the file into an image with room for `capacity` records, the count `count` says.
void Load(const FileLocation& folder, std::uint32_t capacity) {
    // Freed up to its capacity when it goes, also when the load throws half-way.
    OwnedStatImage image(capacity);
    std::uint32_t count = capacity;
    if (count == 0) return;
    try {
        LoadFileEntries(folder, Ref("app"), image.Image(), count);
    } catch (const InvalidStatFile&) {
        return;
    }
    Require(count <= capacity);
    FreeProcessStatImagePaths(image.Image(), image.Capacity());
}

void LoadFile(const FileLocation& folder) {
    std::uint32_t version = 0;
    const std::uint32_t all = CountEntriesInFile(folder, Ref("app"), version);
    Require(all == 0 || version == 3 || version == 4 || version == 5);
    std::uint32_t loadableVersion = 0;
    const std::uint32_t loadable = CountLoadableEntriesInFile(folder, Ref("app"), loadableVersion);
    Require(loadable <= all && loadableVersion == version);
    // As the process table sizes an image, and as the count of all records sizes it (bounded
    // here: a header may claim any count).
    Load(folder, loadable);
    if (all != loadable && all <= 4096) Load(folder, all);
}

void ReadPathList(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* cursor = data;
    const std::uint8_t* end = data + size;
    try {
        while (cursor != end) {
            const std::uint8_t* before = cursor;
            const UStringRef<UTF8> path = GetProcessPath(cursor, end);
            Require(cursor > before && cursor <= end &&
                    path.SizeInUnits() + 4 == static_cast<std::size_t>(cursor - before));
        }
    } catch (const InvalidStatFile&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::ScratchFolder folder("usage-stat-fuzz", "app.stat");
    folder.Write(data, size);
    try {
        LoadFile(FileLocation(Ref(folder.path)));
    } catch (const InvalidStatFile&) {
    } catch (const RequiredValueWouldOverflow&) {
    }
    if (size) ReadPathList(data, size);
    return 0;
}
