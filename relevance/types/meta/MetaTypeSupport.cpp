// The registry access, type lookup and text assembly shared by the meta types.
#include "relevance/types/meta/MetaTypeSupport.h"

#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/TypeNameErrors.h"
#include "relevance/engine/registry/TypeRegistry.h"

#include <cstdint>
#include <cstring>
#include <limits>

TypeRegistry& CurrentTypeRegistry() {
    return GetEngineContext().GetTypeRegistry();
}

const GuardType* FindTypeNamed(ConstData name) {
    try {
        return CurrentTypeRegistry().MutableLookup(name);
    } catch (const MismatchedParentheses&) {
    } catch (const BadStructuredTypeName&) {
    } catch (const BadTypeList&) {
    }
    return nullptr;
}

const GuardType& TypeNamed(ConstData name) {
    const GuardType* type = FindTypeNamed(name);
    if (type == nullptr) throw NoSuchObject();
    return *type;
}

const GuardType& RegisteredTypeNamed(const char* name) {
    const ConstData bytes = NameBytes(name);
    if (bytes.IsEmpty()) throw NoSuchObject();
    return TypeNamed(bytes);
}

inspector_string JoinInInspectorMemory(std::initializer_list<ConstData> pieces) {
    std::uint64_t total = 0;
    for (const ConstData& piece : pieces)
        total += piece.Size();
    // Registered names are short; a text that a view cannot hold has no value.
    if (total >= std::numeric_limits<std::uint32_t>::max()) throw NoSuchObject();
    if (total == 0) return AsInspectorString(ConstData());
    auto* text =
        static_cast<std::uint8_t*>(Allocate_Inspector_Memory(static_cast<std::uint32_t>(total)));
    std::uint8_t* at = text;
    for (const ConstData& piece : pieces) {
        if (piece.IsEmpty()) continue;
        std::memcpy(at, piece.Start(), piece.Size());
        at += piece.Size();
    }
    return AsInspectorString(ConstData(text, at));
}
