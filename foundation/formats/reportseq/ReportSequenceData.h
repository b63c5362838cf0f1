// ReportSequenceData: the report manager's persisted table that tells, for each item named "__"
// followed by decimal digits, the number of the last report that carried it, and whether the item
// was seen during the current pass. The table lives in a file of its own:
//
//     offset  size     content (integers big-endian)
//     0       25       the UTF-8 record of "ReportSequenceList" ("[", 19, "]", the text, 0)
//     25      4        the number of entries n
//     29      12 x n   the entries in ascending key order: 8-byte key, 4-byte report number
//
// Loading never fails towards the caller: a missing or damaged file gives the entries read
// before the damage and a debug message. Saving replaces the file in one step, so a save that is
// interrupted at any point leaves either the old table or the new one.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <map>

struct SequenceData {
    std::uint32_t lastReportNumber = 0;
    // Seen during the current pass; not saved.
    bool used = false;
};

class ReportSequenceData {
public:
    // Loads the table from the file at `location` (see above).
    explicit ReportSequenceData(const FileLocation& location);

    // The key of an item name: for a name that begins with "__", the decimal digits that follow
    // up to the first other byte (0 when there are none, or when they exceed 64 bits); 0 for any
    // other name. "__123.abc" has the key 123.
    static std::uint64_t KeyFromRawName(ConstData name);

    // The name's entry gets `number` as its last report number and is marked used; a missing
    // entry is created so.
    void UpdateLastReportNumber(ConstData name, std::uint32_t number);
    // True when the name has no entry (none is created). Otherwise marks the entry used and
    // tells whether its last report number is at least `number`.
    bool SequenceShouldBeReported(ConstData name, std::uint32_t number);
    // Clears the used mark of every entry.
    void MarkAsUnused();
    // Removes every entry whose used mark is clear.
    void PurgeUnusedEntries();

    // Writes the whole table to the file, every entry in key order. File errors pass to the
    // caller; the file then still holds the table saved before.
    void Save() const;

    const std::map<std::uint64_t, SequenceData>& Entries() const noexcept { return entries_; }

private:
    void Load();

    FileLocation location_;
    std::map<std::uint64_t, SequenceData> entries_;
};
