// One line of an INI-style file as "{section}.{name}={value}", the section header kept with its
// brackets ("[Main].key=some value"; "" before the first section): trailing CR, LF, blanks and
// tabs are dropped; a line "[...]" sets the section; a line without "=" or with only blanks
// before it states nothing; name and value are trimmed of ASCII white space. Comment lines get no
// special treatment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The variable that `line` (its terminator excluded or not) states, or none; a section line
// updates `section`.
std::optional<std::string> VariableOfLine(std::string_view line, std::string& section);
