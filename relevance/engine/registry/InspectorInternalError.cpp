// The internal error's message, made once by the constructor.
#include "relevance/engine/registry/InspectorInternalError.h"

InspectorInternalError::InspectorInternalError(const char* file, unsigned line)
    : message("Inspector internal error (file: ") {
    message += file != nullptr ? file : "";
    message += " line: ";
    message += std::to_string(line);
    message += ")";
}

ConstData InspectorInternalError::Message() const {
    return ConstData(message.data(), message.size());
}
