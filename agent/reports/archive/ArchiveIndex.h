// The archive index "Index.txt": a multipart file list (boundary "===", lines ending in CR LF)
// that names every collected file with its URL, archive name, size, hashes and time. The head
// carries the computer id, the total size, the send-all value, the date and the file sets.
#pragma once

#include "agent/settings/arrays/SettingArray.h"
#include "agent/sites/filelist/STDFileItem.h"
#include "foundation/core/time/Instant.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>
#include <vector>

struct ArchiveIndexHead {
    std::uint64_t computerId = 0;
    std::uint64_t archiveSize = 0;
    bool overSize = false;
    std::uint32_t sendAll = 0;
    Instant date;
    // The file-set settings; sets whose name is not kept or whose name or value does not convert
    // to the content exchange encoding get no "FileSet-" line.
    std::vector<SettingItem> fileSets;
};

// The header lines, the empty line and the first boundary.
void WriteIndexHead(DataReceiver& out, const ArchiveIndexHead& head);
// One entry for the item, ending in the next boundary. `exchange` is the content exchange
// encoding, in which the "URL: " line is percent-encoded; the line is left empty for a URL it
// cannot carry, as the "NAME: " line is for a name.
void OutputEntry(DataReceiver& out, const STDFileItem& item, const IANANamedTextEncoding& exchange);
// "--" and CR LF after the last boundary.
void WriteIndexClosing(DataReceiver& out);
