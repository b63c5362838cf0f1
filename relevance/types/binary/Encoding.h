// encoding: the relevance value naming a character set, for the inspectors that read or write
// text in a named encoding. It holds the name as given (at most 48 bytes), not checked against
// the character sets that exist.
#pragma once

#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "relevance/engine/registry/InspectorString.h"

class encoding {
public:
    static constexpr const char* inspectorTypeName = "encoding";

    // The local character set (GetLocalEncoding).
    encoding();
    // The string's bytes as the name; ConstDataCapacityExceeded beyond 48 bytes.
    explicit encoding(const inspector_string& name);

    const IANANamedTextEncoding& Value() const { return value; }

private:
    IANANamedTextEncoding value;
};

// The world property "encoding <string>": the encoding the text names.
encoding EncodingOfWorld(const inspector_string& name);
