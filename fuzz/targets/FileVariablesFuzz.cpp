// Fuzz target: arbitrary bytes as an INI-style file read for its variables, line by line as the
// C library's reader gives the lines (at most 2047 bytes at a time).
//
// Every variable starts with its section (empty, or bracketed) and ".", holds an "=" and ends in
// no blank; the section is only ever empty or a bracketed text.
#include "files/inspectors/content/FileVariables.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> bytes(data, data + size);
    if (bytes.empty()) return 0;
    FILE* stream = ::fmemopen(bytes.data(), bytes.size(), "rb");
    Fuzz::Require(stream != nullptr);
    std::string section;
    char line[variableLineBufferSize];
    while (std::fgets(line, sizeof line, stream)) {
        const auto variable = VariableOfLine(std::string_view(line, std::strlen(line)), section);
        Fuzz::Require(section.empty() || (section.front() == '[' && section.back() == ']'));
        if (!variable) continue;
        Fuzz::Require(variable->compare(0, section.size() + 1, section + ".") == 0);
        const std::size_t equals = variable->find('=', section.size() + 1);
        Fuzz::Require(equals != std::string::npos);
        Fuzz::Require(variable->back() != ' ' && variable->back() != '\t');
    }
    std::fclose(stream);
    return 0;
}
