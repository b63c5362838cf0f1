// The operations of the relevance "type" values.
#include "relevance/types/meta/InspectorType.h"

#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/types/meta/MetaTypeSupport.h"

#include <cstdint>

inspector_type type_by_name(const inspector_string& name) {
    return inspector_type(TypeNamed(name.Bytes()));
}

boolean operator==(const inspector_type& a, const inspector_type& b) {
    return boolean(&a.Type() == &b.Type());
}

inspector_string name_of_type(Of, const inspector_type& type) {
    return AsInspectorString(type.Type().NameData());
}

integer size_of_type(Of, const inspector_type& type) {
    return integer(static_cast<std::int64_t>(type.Type().ValueSize()));
}

inspector_type parent_of_type(Of, const inspector_type& type) {
    const GuardType* parent = type.Type().Parent();
    if (parent == nullptr) throw NoSuchObject();
    return inspector_type(*parent);
}

inspector_string asString(const inspector_type& type) {
    return name_of_type(Of{}, type);
}

inspector_type inspector_type_iterator::First() {
    const auto registered = CurrentTypeRegistry().RegisteredTypes();
    names.assign(registered.begin(), registered.end());
    cursor = 0;
    return Current();
}

inspector_type inspector_type_iterator::Next() {
    ++cursor;
    return Current();
}

inspector_type inspector_type_iterator::Current() {
    for (; cursor < names.size(); ++cursor) {
        const GuardType* type = FindTypeNamed(ConstData(names[cursor]));
        if (type != nullptr) return inspector_type(*type);
    }
    throw NoSuchObject();
}
