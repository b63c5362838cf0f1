// The "variables" of a file: the assignments of an INI-style file as "{section}.{name}={value}",
// the section header kept with its brackets ("[Main].key=some value"; "" before the first
// section). Lines are read at most 2047 bytes at a time (a longer line goes on as a further line)
// and end at their first zero byte, as the C library's line reader gives them; trailing CR, LF,
// blanks and tabs are dropped; a line "[...]" sets the section; a line without "=" or with only
// blanks before it is skipped; name and value are trimmed. Comment lines get no special
// treatment.
//
// The file is opened through the reading path, so it is never waited on and only a regular file
// is read, and it is read to its end whatever size it stated (a kernel file states none, a file
// may have grown since its status was taken).
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/UnixFileReader.h"
#include "foundation/text/textops/IniLines.h"
#include "relevance/engine/registry/InspectorString.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The most bytes one read of a line gives, and the size of the read buffer.
inline constexpr std::size_t variableLineBufferSize = 2048;

class variable_iterator {
public:
    // Opens the file (NoSuchObject when it cannot be opened) and gives its first variable;
    // NoSuchObject when it has none.
    inspector_string First(Of, const file& source);
    // The next variable; NoSuchObject at the end, or when the file can no longer be read.
    inspector_string Next(Of, const file& source);

private:
    // The next line, at most variableLineBufferSize - 1 bytes with its line feed, cut at its
    // first zero byte; false at the end of the file.
    bool NextLine(std::string& line);
    // Reads the next piece of the file into the buffer; false at its end.
    bool Fill();

    std::unique_ptr<FileReadingPath> path_;
    UnixPlatform::FileReader reader_;
    std::array<char, variableLineBufferSize> buffer_{};
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::string section_;
};
