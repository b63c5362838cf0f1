// Hash verification of downloads: every downloaded file the agent uses is first checked against
// the hash its action gave for it: a file left in a job folder, the target files a stored
// related-file list names, a copy found in the download cache. The file is read in 2048-byte
// chunks with a CPU-budget balance after each, so that hashing a large file never holds the
// processor for long; a stop request of the agent ends the reading, and the check then raises
// StopRequest rather than judge a digest of part of the file.
//
// TemporaryCpuKick raises the agent's evaluation speed while a caller verifies hashes, from the
// first hash actually computed until the kick object ends. Main thread only.
#pragma once

#include "agent/actions/downloads/RelatedFilenameInfo.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>
#include <string>
#include <string_view>

enum eVerifyHashResult : std::uint32_t {
    // Nothing exists at the file's path.
    eVerifyHashFileMissing = 0,
    eVerifyHashMatch = 1,
    // The hashes differ, or the algorithm names no known digest.
    eVerifyHashMismatch = 2,
};

class TemporaryCpuKick {
public:
    // Kind 1 raises the speed towards the user-interface speed, 2 towards the fast-hash-verify
    // speed; any other kind never changes anything.
    explicit TemporaryCpuKick(std::int32_t kind) : kickKind(kind) {}
    // Puts back the speed found by KickIt when it has changed since.
    ~TemporaryCpuKick();
    TemporaryCpuKick(const TemporaryCpuKick&) = delete;
    TemporaryCpuKick& operator=(const TemporaryCpuKick&) = delete;

    // The first call records the current speed and raises it where the kind and the settings
    // allow; later calls do nothing.
    void KickIt();
    // The speed recorded by KickIt; -1 until then.
    std::int32_t SavedSpeed() const { return savedSpeed; }

private:
    std::int32_t savedSpeed = -1;
    std::int32_t kickKind;
};

// Feeds the file's bytes from `offset` to the receiver (Start, chunks, ReceiveEnd), balancing
// the CPU budget after each chunk. False when a stop request ended the reading early. The file
// layer's errors pass through.
bool ClientHashFile(const FileLocation& file, DataReceiver& receiver, std::uint64_t offset);

// Checks the file against `expected` (either case) with the digest named `algorithm`; `actual`
// receives the computed hash in lower-case hexadecimal. A missing file or an unknown algorithm
// answers before the file is opened. Raises StopRequest when a stop request cut the reading
// short; the file layer's errors pass through.
eVerifyHashResult VerifyHash(const FileLocation& file, std::string_view expected,
                             std::string_view algorithm, std::string& actual,
                             TemporaryCpuKick& kick);

// Checks the target files that the stored related-file list of `related` names against its hash:
// the number that match. `foundCount` receives the number of named files that exist, `hashes`
// their distinct computed hashes joined by ", ". Missing and (with `deleteMismatching`, deleted)
// mismatching files leave the stored list.
std::uint32_t VerifyHashOfRedirectFile(const FileLocation& jobFolder,
                                       const RelatedFilenameInfo& related,
                                       const FileLocation& targetFolder, std::uint32_t& foundCount,
                                       std::string& hashes, bool deleteMismatching,
                                       TemporaryCpuKick& kick);
