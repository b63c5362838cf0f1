// The relevance "dravin", one content message of a site as the host's content list gives it
// (the context's record itself), and "dravin_header", one field of its header block: the name
// and value ranges inside the buffer of the header iteration that produced it, valid while that
// iteration lives.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"

class dravin : public InspectorDravinData {
public:
    static constexpr const char* inspectorTypeName = "dravin";

    dravin() = default;
    explicit dravin(const InspectorDravinData& data) : InspectorDravinData(data) {}
};

class dravin_header {
public:
    static constexpr const char* inspectorTypeName = "dravin_header";

    dravin_header(ConstData name, ConstData value) : name(name), value(value) {}

    ConstData name;
    ConstData value;
};
