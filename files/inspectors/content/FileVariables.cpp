// The variables of INI-style files: the iteration over a file.
#include "files/inspectors/content/FileVariables.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <cstring>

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
