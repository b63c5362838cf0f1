// The internal error's message, made once by the constructor; its exception copier is
// registered here, so that it keeps its class and message when handed to another thread.
#include "relevance/engine/registry/InspectorInternalError.h"

#include "foundation/text/errors/ExceptionCopier.h"

namespace {

const ExceptionCopierRegistration<InspectorInternalError> copier;

} // namespace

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
