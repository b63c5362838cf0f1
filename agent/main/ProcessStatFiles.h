// Application-usage statistics files: one file per program identity, named identity + ".stat",
// in the statistics folder. Format version 5 (the only one written), all integers big-endian:
//
//   0   4        format version, 5
//   4   4        record count N
//   8   88 × N   records: run count (4), reserved (4), first seen (8), last start (8), last seen
//                (8), total run time (8), executable size (8), version text (32, zero-padded),
//                path slot (4, written as zero, ignored), reserved (4)
//   ... the path list: per record a 4-byte length L and L bytes of UTF-8 path (L = 0: no path)
//
// Older files are told by their size and header: exactly 40 bytes is version 3 (one record of
// run count, first seen, last start and last seen); exactly 88 bytes, or 96 bytes and more with
// header version 4, is version 4 (80-byte records without path slot, reserved word and path
// list; count = size ÷ 80); 96 bytes and more with header version 5 is version 5; anything else
// is invalid. Files larger than maxStatFileSize are refused as invalid.
//
// The writers (WriteStatistics and the folder-wide conversions) do nothing in the query tools'
// build (ProcessTableBuild.h). Files are replaced by renaming a complete temporary file, so a
// reader sees either the old or the new file.
#pragma once

#include "agent/main/ProcessEntry.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "relevance/engine/contexts/ProcessStatImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

// A file that is not a valid statistics file.
class InvalidStatFile : public DebuggableException {};
// A version-4 record count that does not fit in 32 bits.
class RequiredValueWouldOverflow : public DebuggableException {};

inline constexpr std::uint64_t maxStatFileSize = 16 * 1024 * 1024;

// An image with room for `capacity` records in zero-filled memory of its own, owning the path
// texts of its records.
class OwnedStatImage {
public:
    explicit OwnedStatImage(std::uint32_t capacity);
    ~OwnedStatImage();
    OwnedStatImage(const OwnedStatImage&) = delete;
    OwnedStatImage& operator=(const OwnedStatImage&) = delete;

    ProcessStatImage& Image() { return *reinterpret_cast<ProcessStatImage*>(memory_.get()); }
    std::uint32_t Capacity() const { return capacity_; }

private:
    std::uint32_t capacity_;
    std::unique_ptr<std::uint64_t[]> memory_;
};

// True when the text holds '/' or '\' or two '.' in a row: no such identity names a file.
bool BadName(const UStringRef<UTF8>& text);

// The record count of identity + ".stat" in `folder`, and its format version (untouched when the
// result is 0). 0 when the folder or identity is empty, the identity is a BadName, or the file
// does not exist. Throws InvalidStatFile (invalid size, header version or an oversized file),
// RequiredValueWouldOverflow, or the file error of a failed read.
std::uint32_t CountEntriesInFile(const FileLocation& folder, const UStringRef<UTF8>& identity,
                                 std::uint32_t& version);
// The number of records of the file that LoadFileEntries can load into an image: the count of a
// version-5 file whose records are all present, 1 for a version-3 file, otherwise 0. Image room
// is sized with it, so that a header claiming more records than its file holds costs nothing.
// Throws as CountEntriesInFile.
std::uint32_t CountLoadableEntriesInFile(const FileLocation& folder,
                                         const UStringRef<UTF8>& identity, std::uint32_t& version);
// Reads the file into `image`, which has room for `count` records. `count` comes in as the count
// from CountEntriesInFile and goes out as the number of records loaded: 0 when the file is
// shorter than its records (except a 40-byte version-3 file, which lands as the header and the
// first 32 bytes of record 0). Path texts of the path list become the records' references.
// Throws InvalidStatFile when the path list runs past the end of the file, and file errors.
void LoadFileEntries(const FileLocation& folder, const UStringRef<UTF8>& identity,
                     ProcessStatImage& image, std::uint32_t& count);
// Reads one entry of a path list (a 4-byte big-endian length, then the bytes) and advances
// `cursor`. Throws InvalidStatFile when the entry runs past `end`.
UStringRef<UTF8> GetProcessPath(const std::uint8_t*& cursor, const std::uint8_t* end);
// Writes `count` records of `image` as identity + ".stat" (version 5), creating the folder
// when missing; path lengths are 0 unless `pathTracking` is set. False on any failure (nothing is
// thrown), for an image without records, and always in the query tools' build.
bool WriteStatistics(const FileLocation& folder, const UStringRef<UTF8>& identity,
                     const ProcessStatImage& image, bool pathTracking);

// The records of an image and the table entries merged into them. The record that stands for an
// entry is found in one look-up, through an index of the records by size, version text and, with
// path tracking, path (the texts compared ignoring case); a record added for an entry joins the
// index. Merging N entries into an image of R records so costs N + R look-ups, not N × R
// comparisons. The image must outlive the merge and have room for the records added.
class ProcessStatMerge {
public:
    // The first `count` records of `image`.
    ProcessStatMerge(ProcessStatImage& image, std::uint32_t count, bool pathTracking);
    ProcessStatMerge(const ProcessStatMerge&) = delete;
    ProcessStatMerge& operator=(const ProcessStatMerge&) = delete;

    // The record that stands for `entry`: the first with its size, its version text (trailing
    // zero bytes dropped) equal ignoring case and, with path tracking, a path equal to the
    // entry's ignoring case. Null when none.
    ProcessEntryImage* FindProcessEntry(const ProcessEntry& entry) const;
    // Adds the entry's unsaved statistics to the image: into the record that stands for it, or as
    // a new record at index Count() (then one more). Nothing when the entry's first-seen time is
    // unset. In the query tools' build a merge into an existing record only sets its last seen
    // and adds the run time.
    void MergeOrAddProcessEntry(const ProcessEntry& entry);
    // The records the image holds now.
    std::uint32_t Count() const { return count_; }

private:
    // Adds record `index` to the index unless an earlier record has its key.
    void Index(std::uint32_t index);

    ProcessStatImage& image_;
    std::uint32_t count_;
    bool pathTracking_;
    // The records by the hash of their key (ExecutableHash), the first of each key only.
    std::unordered_multimap<std::uint64_t, std::uint32_t> records_;
};

// How many stored records the searches for a record (FindProcessEntry, the folding of records of
// one executable) have compared so far, for the tests of their cost.
std::uint64_t StatRecordsExamined();

// Once per process, on the first enabling of summaries: converts every version-3 and version-4
// file of the folder to version 5 and deletes files that are invalid or cannot be read. A file
// whose conversion cannot be written stays as it is.
void TransformStatFiles(const FileLocation& folder);
// Path tracking switched off: rewrites every file without paths, folding records that then
// stand for the same executable; a file that cannot be read or rewritten is deleted.
void PurgePathData(const FileLocation& folder);
// Deletes every ".stat" file of the folder whose identity `keep` rejects; deletion failures are
// ignored.
void DeleteStatFilesExcept(const FileLocation& folder,
                           const std::function<bool(const UStringRef<UTF8>&)>& keep);
