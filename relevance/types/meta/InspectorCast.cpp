// The operations of the relevance "cast" values and the walk over the registrations.
#include "relevance/types/meta/InspectorCast.h"

#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/types/meta/MetaTypeSupport.h"

namespace {

// Answers questions about one cast registration and walks the registrations under four filters:
// none, cast name, source type and result type. Filters are small predicates built afresh for each
// call and compared by name bytes. First members restart the cursor on the current and parent
// lists, and Next members continue from where it stands, so a walk needs its First call before the
// others.
struct NameIs {
    ConstData name;
    bool operator()(const CastRegistration& r) const { return NameBytes(r.castName) == name; }
};
struct SourceIs {
    ConstData typeName;
    bool operator()(const CastRegistration& r) const {
        return NameBytes(r.sourceTypeName) == typeName;
    }
};
// Cast name and result type are separate: the mode cast "octal string" has result type "string",
// so NameIs finds it under the first and this filter under the second.
struct ResultIs {
    ConstData typeName;
    bool operator()(const CastRegistration& r) const {
        return NameBytes(r.resultTypeName) == typeName;
    }
};

// Read at the start of each walk; the Next members never ask for it again.
const RegistrationList<CastRegistration>& CurrentList() {
    return CurrentTypeRegistry().CastRegistrations();
}
const RegistrationList<CastRegistration>* ParentList() {
    return ParentRegistrationList<CastRegistration>();
}

} // namespace

inspector_string name_of_cast(Of, const inspector_cast& cast) {
    return AsInspectorString(NameBytes(cast.Registration().castName));
}

// The type is looked up on demand, so a cast with an unresolvable source name can still be listed
// and printed.
inspector_type operand_type(Of, const inspector_cast& cast) {
    return inspector_type(RegisteredTypeNamed(cast.Registration().sourceTypeName));
}

inspector_type result_type(Of, const inspector_cast& cast) {
    return inspector_type(RegisteredTypeNamed(cast.Registration().resultTypeName));
}

inspector_string asString(const inspector_cast& cast) {
    const CastRegistration& r = cast.Registration();
    // Brackets mark only the source type. The octal cast of a mode reads "<mode> as octal string:
    // string".
    return JoinInInspectorMemory({ConstData("<"), NameBytes(r.sourceTypeName), ConstData("> as "),
                                  NameBytes(r.castName), ConstData(": "),
                                  NameBytes(r.resultTypeName)});
}

inspector_cast inspector_cast_iterator::First() {
    return inspector_cast(cursor.First(CurrentList(), ParentList(), AnyRegistration{}));
}

inspector_cast inspector_cast_iterator::Next() {
    return inspector_cast(cursor.Next(AnyRegistration{}));
}

inspector_cast inspector_cast_iterator::FirstWithName(const inspector_string& name) {
    return inspector_cast(cursor.First(CurrentList(), ParentList(), NameIs{name.Bytes()}));
}

// The name is passed again because the cursor is given only a predicate per call; a different name
// here would continue the walk under the new filter.
inspector_cast inspector_cast_iterator::NextWithName(const inspector_string& name) {
    return inspector_cast(cursor.Next(NameIs{name.Bytes()}));
}

inspector_cast inspector_cast_iterator::FirstFrom(Of, const inspector_type& source) {
    return inspector_cast(
        cursor.First(CurrentList(), ParentList(), SourceIs{source.Type().NameData()}));
}

inspector_cast inspector_cast_iterator::NextFrom(Of, const inspector_type& source) {
    return inspector_cast(cursor.Next(SourceIs{source.Type().NameData()}));
}

inspector_cast inspector_cast_iterator::FirstReturning(const inspector_type& result) {
    return inspector_cast(
        cursor.First(CurrentList(), ParentList(), ResultIs{result.Type().NameData()}));
}

// Continues from the cursor's position, so it belongs after FirstReturning with the same type.
inspector_cast inspector_cast_iterator::NextReturning(const inspector_type& result) {
    return inspector_cast(cursor.Next(ResultIs{result.Type().NameData()}));
}
