// OmittedFileList: the names of a site's files that are not meant for this computer, which
// gathering skips. The set lives in memory and in the small file "__OmittedFileList" of the
// site's data folder:
//
//     record ">Morvane Omitted Files" | record ">Version 2" | stamp (8 bytes) | count (4 bytes)
//     | one record per name, in byte order
//
// Integers are big-endian; a record is the UTF-8 record of UTF8Record.h. The stamp ties the file
// to one computer id: a file written under another stamp loads as an empty list.
//
// No operation throws. A file that cannot be read, or is cut short, yields the names read before
// the fault; a save that fails leaves the old file whole and the list still changed, so that the
// next save tries again.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/FileName.h"

#include <cstdint>
#include <set>
#include <string>

class OmittedFileList {
public:
    // An empty, unchanged list for the site data folder `dataFolder`; nothing is read.
    explicit OmittedFileList(const FileLocation& dataFolder);

    // Whether the name's bytes are in the set (exact comparison, case respected).
    bool IsOmittedFile(const FileName& name) const;
    // Adds the name and marks the list changed, also when it was there already.
    void AddOmittedFile(const FileName& name);

    // Replaces the set with the file's names when the file carries `stamp`; else empties it.
    // The list is unchanged afterwards.
    void Load(std::uint64_t stamp);
    // Writes the set under `stamp` when it changed: to a new file beside the old one that then
    // replaces it. Returns whether the file is now current (true also when nothing had changed);
    // a failed write leaves the list changed.
    bool Save(std::uint64_t stamp);

    bool Changed() const noexcept { return changed_; }
    const std::set<std::string>& Names() const noexcept { return names_; }
    const FileLocation& Location() const noexcept { return location_; }

private:
    std::set<std::string> names_;
    bool changed_ = false;
    FileLocation location_;
};

// The two texts that open the file.
inline constexpr char omittedFilesMagic[] = ">Morvane Omitted Files";
inline constexpr char omittedFilesVersion[] = ">Version 2";
