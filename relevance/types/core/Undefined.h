// undefined: the result type of the world properties that never yield a value ("null",
// "nothing", "nil", "nothings") and of "error", which raises an error named by relevance text.
// No value of the type is ever made.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorString.h"

struct undefined {
    static constexpr const char* inspectorTypeName = "undefined";
};

// Never returns: throws NoSuchObject.
[[noreturn]] undefined NoResults();
// Never returns: throws UserDefinedInspectionError with the text's UTF-8 bytes (at most its
// first 1,024 bytes are kept).
[[noreturn]] undefined MakeError(const inspector_string& text);
// Never returns: throws NoSuchObject.
[[noreturn]] inspector_string AsString(const undefined& value);
// The bytes of the string's view, without copying.
ConstData AsConstData(const inspector_string& text);
