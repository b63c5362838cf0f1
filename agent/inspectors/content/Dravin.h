// The relevance "dravin", one content message of a site as the host's content list gives it
// (the context's record itself), and "dravin_header", one field of its header block: the name
// and value ranges inside the buffer of the header iteration that produced it, valid while that
// iteration lives.
#pragma once

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <cstdint>
#include <vector>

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

// The content-message context of the evaluation; NoInspectorContext without one.
inline const InspectorDravinContext& DravinContext() {
    const auto* context =
        dynamic_cast<const InspectorDravinContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

// A slot of the context, checked: an empty one is the context's error.
template <class F>
F DravinSlot(F slot) {
    if (slot == nullptr) throw InspectorDravinContextError();
    return slot;
}

// The header block of one content message, walked field by field: the block is copied out of
// the context once, and the fields point into that copy while the walk lives.
class DravinHeaderWalk {
public:
    // Fetches the block of `record` (a copy: the context writes the size and the buffer into it);
    // NoSuchObject when the context has none.
    void Start(InspectorDravinData record) {
        const InspectorDravinContext& context = DravinContext();
        if (!DravinSlot(context.GetDravinHeaderSize)(&record)) throw NoSuchObject();
        buffer.assign(record.headerSize, 0);
        record.headerBuffer = buffer.data();
        if (!DravinSlot(context.GetDravinHeaderData)(&record)) throw NoSuchObject();
        cursor = ConstData(buffer.data(), buffer.data() + buffer.size());
    }

    // The next field whose name is `wanted`, ignoring ASCII case, or any field when `wanted` is
    // empty; NoSuchObject when none is left. The context names a field as written only when it is
    // asked for any field, so the fields are taken one by one and the wanted name compared here.
    dravin_header Next(ConstData wanted) {
        const auto next = DravinSlot(DravinContext().GetDravinHeader);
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

private:
    std::vector<std::uint8_t> buffer;
    ConstData cursor;
};
