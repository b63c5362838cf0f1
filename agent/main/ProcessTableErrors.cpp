// The fixed texts of the process table's summary errors.
#include "agent/main/ProcessTableErrors.h"

ConstData ausInspectorDefinedError::Message() const {
    return ConstData("application usage summary inspector is disabled");
}

ConstData ausNameInspectorDefinedError::Message() const {
    // "<name>" is part of the text, not a placeholder.
    return ConstData("application usage summary <name> not configured for tracking");
}

ConstData auInspectorDefinedError::Message() const {
    return ConstData("application usage inspector is disabled");
}
