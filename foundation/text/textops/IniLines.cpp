// INI-style lines as "{section}.{name}={value}".
#include "foundation/text/textops/IniLines.h"

#include <cstddef>

namespace {

bool IsIniBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsIniSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view IniTrimmed(std::string_view text) {
    while (!text.empty() && IsIniSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsIniSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> VariableOfLine(std::string_view line, std::string& section) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || IsIniBlank(line.back())))
        line.remove_suffix(1);
    if (line.empty()) return std::nullopt;
    if (line.front() == '[') {
        const std::size_t close = line.find(']');
        if (close != std::string_view::npos) section.assign(line.substr(0, close + 1));
        return std::nullopt;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::size_t nameStart = 0;
    while (nameStart < equals && IsIniBlank(line[nameStart]))
        ++nameStart;
    if (nameStart == equals) return std::nullopt;
    std::string variable = section;
    variable += '.';
    variable += IniTrimmed(line.substr(nameStart, equals - nameStart));
    variable += '=';
    variable += IniTrimmed(line.substr(equals + 1));
    return variable;
}
