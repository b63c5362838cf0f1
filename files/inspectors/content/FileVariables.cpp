// The variables of INI-style files: the line rules and the iteration over a file.
#include "files/inspectors/content/FileVariables.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <cstring>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> VariableOfLine(std::string_view line, std::string& section) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || IsBlank(line.back())))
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
    while (nameStart < equals && IsBlank(line[nameStart]))
        ++nameStart;
    if (nameStart == equals) return std::nullopt;
    const std::string_view name = Trimmed(line.substr(nameStart, equals - nameStart));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    std::string variable = section;
    variable += '.';
    variable += name;
    variable += '=';
    variable += value;
    return variable;
}

inspector_string variable_iterator::First(Of, const file& source) {
    stream_ = OwnedFILE();
    section_.clear();
    if (source.FileSize() == 0) throw NoSuchObject();
    stream_ = AutoFILEOpen(source.Location(), "rb");
    if (!stream_) throw NoSuchObject();
    return Next(Of{}, source);
}

inspector_string variable_iterator::Next(Of, const file&) {
    char line[variableLineBufferSize];
    while (stream_ && std::fgets(line, sizeof line, stream_.Get())) {
        if (const auto variable =
                VariableOfLine(std::string_view(line, std::strlen(line)), section_))
            return AsPlainInspectorString(ConstData(variable->data(), variable->size()));
    }
    throw NoSuchObject();
}

namespace {

const IteratedPropertyOfObject<variable_iterator, inspector_string, file>
    variables("variable", "variables", &variable_iterator::First, &variable_iterator::Next,
              DependsOnlyOnParameters);

} // namespace
