// The "variables" of a file: the assignments of an INI-style file as "{section}.{name}={value}",
// the section header kept with its brackets ("[Main].key=some value"; "" before the first
// section). Lines are read as the C library's line reader gives them, at most 2047 bytes at a
// time (a longer line goes on as a further line); trailing CR, LF, blanks and tabs are dropped;
// a line "[...]" sets the section; a line without "=" or with only blanks before it is skipped;
// name and value are trimmed. Comment lines get no special treatment.
#pragma once

#include "files/inspectors/objects/FilesystemObject.h"
#include "foundation/io/platformhelpers/OwnedFile.h"
#include "foundation/text/textops/IniLines.h"
#include "relevance/engine/registry/InspectorString.h"

#include <optional>
#include <string>
#include <string_view>

// The most bytes one read of a line gives, and the size of the read buffer.
inline constexpr std::size_t variableLineBufferSize = 2048;

class variable_iterator {
public:
    // Opens the file (NoSuchObject when it is empty or cannot be opened) and gives its first
    // variable; NoSuchObject when it has none.
    inspector_string First(Of, const file& source);
    // The next variable; NoSuchObject at the end.
    inspector_string Next(Of, const file& source);

private:
    OwnedFILE stream_;
    std::string section_;
};
