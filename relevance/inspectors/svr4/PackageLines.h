// Reading "pkginfo" files: the KEY=value line functions, the split of a PATCHLIST value into patch
// ids, and the reader that makes a package record of a whole file. Lines are read with fgets into
// a caller's buffer; every text stays in the bytes of the file's own character set.
#pragma once

#include "relevance/inspectors/svr4/PackageRecord.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The largest pkginfo file that is read, in bytes.
inline constexpr long maximumPkginfoSize = 102400;
inline constexpr std::string_view pkginfoFilename = "pkginfo";

// The texts of patch ids, each at a fixed address for as long as the store lives.
using PatchIdStore = std::deque<std::string>;

// A copy of the rest of `line` when it begins with `key` byte for byte (case matters); else none.
std::optional<std::string> GetValue(std::string_view line, std::string_view key);
// `line` without its trailing blanks, carriage returns and line feeds (tabs stay).
std::string_view StripTrailingWhite(std::string_view line);
// `text` without its leading blanks (blanks only).
std::string_view SkipLeadingWhite(std::string_view text);
// The order of patch ids: their bytes as unsigned values, a proper prefix first (as strcmp).
bool PatchIdLess(std::string_view a, std::string_view b);

// The patch ids of the value of a "PATCHLIST=" line (the text after the key, trailing white
// already stripped): the blanks after the key are skipped, then the rest is cut at every blank, so
// two blanks in a row give an empty id. None when nothing follows the blanks.
std::optional<std::vector<std::string_view>> SplitPatchList(std::string_view value);

// A line buffer for fgets that holds a whole file of `fileSize` bytes as one line, terminator
// included, with `slack` bytes to spare.
struct LineBuffer {
    std::vector<char> bytes;

    // Grows the buffer, when it has no room for a file of `fileSize` bytes and the terminator,
    // to that room plus `slack` bytes.
    void MakeRoomFor(std::uint64_t fileSize, std::size_t slack);
    // The next line of `file` as fgets reads it into the buffer (up to its first NUL); none at the
    // end of the file or on a read error.
    std::optional<std::string_view> ReadLine(FILE* file);
};

// Reads the pkginfo file `file` of the instance `instance` line by line into `buffer`, which must
// have room for the whole file (MakeRoomFor). The NAME, ARCH, VERSION, VENDOR and CATEGORY values
// and the patch list come from the lines with those keys (a later line replaces an earlier one;
// a PATCHLIST line with nothing after its blanks is ignored). The ids of every PATCHLIST line
// are appended to `ids`, which owns their texts. Null when the file gives none of the six.
std::unique_ptr<pkginfoItem> ReadPkginfo(FILE* file, LineBuffer& buffer, std::string instance,
                                         PatchIdStore& ids);
