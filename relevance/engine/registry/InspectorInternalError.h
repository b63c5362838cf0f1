// InspectorInternalError: an inspector found its own state inconsistent (a step that cannot
// happen when the engine calls it as it should). It names the source and the line that noticed;
// its what() stays the class name, as for every engine failure.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class InspectorInternalError : public DebuggableException {
public:
    InspectorInternalError(const char* sourceName, int line) : sourceName(sourceName), line(line) {}
    InspectorInternalError(const InspectorInternalError&) = default;
    ~InspectorInternalError() override = default;

    // A static text naming where the inconsistency was found.
    const char* SourceName() const { return sourceName; }
    int Line() const { return line; }

private:
    const char* sourceName;
    int line;
};
