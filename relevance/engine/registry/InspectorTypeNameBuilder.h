// InspectorTypeNameBuilder: writes structured type names, and MakeTupleTypeName, which inspectors
// use to name their tuple results once: MakeTupleTypeName("integer", "string") is
// "( integer, string )", the name the registry gives the tuple type of those members.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>
#include <string>

class InspectorTypeNameBuilder {
public:
    void Clear();
    // Appends ", " unless the text is empty or ends with a blank, then the name.
    void AddType(ConstData name);
    // AddType(tag), then "( ".
    void StartStructuredType(ConstData tag);
    // Appends " )"; throws MismatchedParentheses when no structured type is open.
    void EndStructuredType();

    const std::string& Text() const { return text; }
    // The number of structured types started and not yet ended.
    std::uint32_t Depth() const { return depth; }

private:
    std::string text;
    std::uint32_t depth = 0;
};

// The structured name with an empty tag of two, three or four member type names.
const std::string MakeTupleTypeName(const char* first, const char* second);
const std::string MakeTupleTypeName(const char* first, const char* second, const char* third);
const std::string MakeTupleTypeName(const char* first, const char* second, const char* third,
                                    const char* fourth);
