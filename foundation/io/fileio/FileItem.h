// FileItem: the portable file item, a location with the status of what is there
// (UnixFileItem.h). Built from a location it looks the location up and insists that something
// is there; built from a platform item (as the directory loops do) it copies without a system
// call. A snapshot: a new item must be built to see later changes.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/FileRetryLog.h"
#include "foundation/io/fileio/UnixFileItem.h"
#include "foundation/io/filelocation/FileName.h"

#include <cstdint>

class FileItem : public UnixPlatform::FileItem {
public:
    // The empty location, without status.
    FileItem() noexcept = default;
    // Looks `location` up. Nothing there, or a dangling link, throws the mapped file error
    // (FileNotFoundError for a missing path).
    explicit FileItem(const FileLocation& location) { HandleGetError(Lookup(location), false); }
    // A copy of a platform item; no system call.
    FileItem(const UnixPlatform::FileItem& item) : UnixPlatform::FileItem(item) {}

    // The last component of the item's location.
    FileName Name() const { return ::FileLocation(Location()).Name(); }

    // SetModificationTime, tried again under `policy` (ShortFileRetryPolicy: 8 attempts from
    // 16 ms) after any failure. `log` hears "SetModificationTime" on the item's location after a
    // success that needed retries and before the last failure is rethrown.
    void SetModificationTimeWithRetry(const Instant& time,
                                      const FileRetryLog& log = NoFileRetryLog(),
                                      const FileRetryPolicy& policy = ShortFileRetryPolicy());

    // The CRC-32/BZIP2 value of the whole file at the item's location, read now: polynomial
    // 0x04C11DB7 most significant bit first, preset to all ones, complemented at the end (0 for
    // an empty file). Errors of opening or reading the file propagate.
    std::uint32_t Checksum() const;
};
