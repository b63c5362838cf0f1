// The substituted text of one appendfile line, kept in an unnamed file of the action's folder
// while the substitution makes it, then read through a read-only mapping of that file. A value of
// any size is thus never held twice in memory: the file system keeps the bytes while the value
// they come from is still alive, and the line is written and echoed from the mapping.
#pragma once

#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstddef>
#include <string_view>

class SubstitutedLine {
public:
    SubstitutedLine() = default;
    SubstitutedLine(const SubstitutedLine&) = delete;
    SubstitutedLine& operator=(const SubstitutedLine&) = delete;
    ~SubstitutedLine();

    // Makes the unnamed file in `folder`; false (and nothing held) when that cannot be done, as
    // on a file system without unnamed files.
    bool Open(const FileLocation& folder);
    // Adds a piece of the text; a failure to write is kept, and Finish answers false.
    void Write(std::string_view piece);
    // The text is complete: maps it. False when a write or the mapping failed.
    bool Finish();
    // The text, once Finish answered true; valid while this object lives.
    std::string_view Text() const { return {text_, size_}; }

private:
    UnixPlatform::OwnedDescriptor file_;
    std::size_t size_ = 0;
    int error_ = 0;
    const char* text_ = nullptr;
    void* mapped_ = nullptr;
};
