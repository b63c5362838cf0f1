// The relevance "html attribute list": the attribute text of an HTML start tag, made by the
// aggregate "attr list" from (name, value) pairs as name="escaped value", one blank between two
// attributes. The value is a view into the aggregate's state, which the engine keeps while it
// holds the result; it owns nothing.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/InspectorTuple.h"
#include "relevance/inspectors/html/MarkupBuffer.h"

#include <cstdint>

struct html_attribute_list {
    static constexpr const char* inspectorTypeName = "html attribute list";

    ConstData Bytes() const { return ConstData(begin, end); }

    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;
};

// The state of one "attr list" evaluation.
class html_attribute_list_maker {
public:
    void Initialize();
    // Appends name="value" for the pair: the name as it is, the value escaped.
    void Collect(Of, const InspectorTuple2<inspector_string, inspector_string>& pair);
    // A view of all the attributes.
    html_attribute_list FirstFinal();
    // There is one result only: throws NoSuchObject.
    [[noreturn]] html_attribute_list NextFinal();

private:
    MarkupBuffer bytes;
    bool started = false;
};
