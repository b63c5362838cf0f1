// The relevance "dravin", one content message of a site as the host's content list gives it
// (the context's record itself), and "dravin_header", one field of its header block: the name
// and value ranges inside the buffer of the header iteration that produced it, valid while that
// iteration lives.
#pragma once

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "relevance/engine/registry/NoSuchObject.h"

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

// The next field of the header block at `cursor`, which it is advanced past, read by the
// context's field reader `next`: the first whose name is `wanted`, ignoring ASCII case, or any
// field when `wanted` is empty; NoSuchObject when none is left. The context names a field as
// written only when it is asked for any field, so the fields are taken one by one and the wanted
// name is compared here.
template <typename Next>
dravin_header NextDravinHeader(Next next, ConstData& cursor, ConstData wanted) {
    for (;;) {
        ConstData field;
        ConstData value;
        ConstData rest = cursor;
        if (cursor.Size() == 0 || !next(cursor, field, value, rest)) throw NoSuchObject();
        cursor = rest;
        if (wanted.Size() == 0 || Ascii::EqualIgnoringCase(field, wanted))
            return dravin_header(field, value);
    }
}
