// After delivery: the hashes recorded for a collected copy, the merge of "Next" into "Last" and
// the pruning of a folder to the files its own index lists. The process-wide archive state says
// how far the current archive has got.
#pragma once

#include "agent/reports/archive/ArchiveFolders.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <vector>

enum ArchiveState : std::uint32_t {
    BuildingIndex = 0,
    BuildingArchive = 1,
    Submitting = 2,
    Queued = 3,
    Dequeued = 4,
    Idle = 5,
};

extern ArchiveState archiveState;

// Reads the file once through every named algorithm and appends the SHA-1 value, then the
// SHA-256 value, when they were named; others are computed and dropped. Always true.
bool GetHashes(const std::vector<std::string>& algorithmNames, const FileLocation& file,
               std::vector<OpenSSLHashValue>& hashes);

// Deletes the regular files of `folder` that are not reserved and not named by the folder's own
// "Index.txt". Nothing happens without that index; every failure is ignored.
void ArchiveCleanupFolder(const FileLocation& folder);

// Merges a delivered archive: when "Next" holds "Index.txt", moves its copies into "Last",
// replacing files there, puts the index over "Last"'s, prunes "Last" and deletes "Next"'s index.
// A failure empties both folders. Never fails; leaves the state Idle.
void Resolve(const ArchiveFolders& folders);
