// Fuzz target: arbitrary bytes as an application-usage statistics file. The bytes are written as
// the ".stat" file of one identity in a temporary folder of this process (rewritten per input),
// counted and loaded into an image sized as the process table sizes it, a table entry is merged
// into the loaded records with and without path tracking (twice, so that the second finds the
// record the first made or found), then the image's paths are freed, and the folder's path data
// is dropped as the agent drops it, which rewrites the file or deletes it. The only failures
// allowed are the reader's documented errors; a load never reports more records than the image
// has room for, and what the dropping leaves reads back as a version-5 file. The bytes are also
// read as a path list directly.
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

// Merges an entry of the program into the first `count` records of `image` twice: the second
// merge adds nothing.
void Merge(OwnedStatImage& image, std::uint32_t& count, bool pathTracking) {
    ProcessEntry entry(Ref("/fuzz/Folder/app"));
    entry.statistics.firstSeen = Instant(1);
    if (count != 0) entry.size = image.Image().Records()[0].size;
    ProcessStatMerge merge(image.Image(), count, pathTracking);
    merge.MergeOrAddProcessEntry(entry);
    const std::uint32_t once = merge.Count();
    merge.MergeOrAddProcessEntry(entry);
    Require(once <= count + 1 && merge.Count() == once && merge.FindProcessEntry(entry));
    count = merge.Count();
}

// Loads the file into an image with room for `capacity` records, the count `count` says, and
// room for the records the merges may add.
void Load(const FileLocation& folder, std::uint32_t capacity) {
    // Freed up to its capacity when it goes, also when the load throws half-way.
    OwnedStatImage image(capacity + 2);
    std::uint32_t count = capacity;
    if (count == 0) return;
    try {
        LoadFileEntries(folder, Ref("app"), image.Image(), count);
    } catch (const InvalidStatFile&) {
        return;
    }
    Require(count <= capacity);
    Merge(image, count, false);
    Merge(image, count, true);
    Require(count <= capacity + 2);
    FreeProcessStatImagePaths(image.Image(), image.Capacity());
}

// Drops the path data of the folder; a file left behind is a version-5 file.
void DropPathData(const FileLocation& folder) {
    PurgePathData(folder);
    std::uint32_t version = 0;
    try {
        if (CountEntriesInFile(folder, Ref("app"), version) != 0) Require(version == 5);
    } catch (const std::exception&) {
        Require(false);
    }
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
    DropPathData(FileLocation(Ref(folder.path)));
    if (size) ReadPathList(data, size);
    return 0;
}
