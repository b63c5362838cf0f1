// The operations of the relevance "binary operator" values and the walk over the registrations.
#include "relevance/types/meta/BinaryOperator.h"

#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/types/meta/MetaTypeSupport.h"

namespace {

// Reads the registration behind a binary_operator and searches the registrations for the next one
// that passes a filter. Each First member gives the cursor the current and parent lists together
// with a predicate; the matching Next member gives it a predicate alone and relies on the position
// the cursor kept. A First call therefore has to come before its Next calls, and the caller must
// repeat the same argument to stay within one filter.
struct NameOrSymbolIs {
    ConstData text;
    bool operator()(const BinaryOperatorRegistration& r) const {
        // One test covers both spellings, so "<=" and "less than or equal" find the same
        // registration, and it is given once even if both match.
        return NameBytes(r.id.Symbol()) == text || NameBytes(r.id.Name()) == text;
    }
};
struct ResultIs {
    ConstData typeName;
    bool operator()(const BinaryOperatorRegistration& r) const {
        return NameBytes(r.resultTypeName) == typeName;
    }
};

// Looked up again at each First call, so a walk starts from the registry that is current at that
// moment.
const RegistrationList<BinaryOperatorRegistration>& CurrentList() {
    return CurrentTypeRegistry().BinaryOperatorRegistrations();
}
// A pointer, where CurrentList gives a reference; it goes to the cursor unexamined.
const RegistrationList<BinaryOperatorRegistration>* ParentList() {
    return ParentRegistrationList<BinaryOperatorRegistration>();
}

} // namespace

inspector_string name_of_operator(Of, const binary_operator& op) {
    return AsInspectorString(NameBytes(op.Registration().id.Name()));
}

inspector_string symbol_of_operator(Of, const binary_operator& op) {
    return AsInspectorString(NameBytes(op.Registration().id.Symbol()));
}

// The name is resolved to a type only when asked for, so an operator whose result type cannot be
// found is still listed and fails here instead.
inspector_type result_type(Of, const binary_operator& op) {
    return inspector_type(RegisteredTypeNamed(op.Registration().resultTypeName));
}

inspector_type left_operand_type(Of, const binary_operator& op) {
    return inspector_type(RegisteredTypeNamed(op.Registration().leftTypeName));
}

inspector_type right_operand_type(Of, const binary_operator& op) {
    return inspector_type(RegisteredTypeNamed(op.Registration().rightTypeName));
}

inspector_string asString(const binary_operator& op) {
    const BinaryOperatorRegistration& r = op.Registration();
    // Uses the registered names alone and never looks up a type, so it also prints operators whose
    // types do not resolve.
    return JoinInInspectorMemory({ConstData("<"), NameBytes(r.leftTypeName), ConstData("> "),
                                  NameBytes(r.id.Symbol()), ConstData(" <"),
                                  NameBytes(r.rightTypeName), ConstData(">: "),
                                  NameBytes(r.resultTypeName)});
}

binary_operator binary_operator_iterator::First() {
    return binary_operator(cursor.First(CurrentList(), ParentList(), AnyRegistration{}));
}

binary_operator binary_operator_iterator::Next() {
    return binary_operator(cursor.Next(AnyRegistration{}));
}

binary_operator binary_operator_iterator::FirstWithName(const inspector_string& text) {
    return binary_operator(cursor.First(CurrentList(), ParentList(), NameOrSymbolIs{text.Bytes()}));
}

binary_operator binary_operator_iterator::NextWithName(const inspector_string& text) {
    return binary_operator(cursor.Next(NameOrSymbolIs{text.Bytes()}));
}

binary_operator binary_operator_iterator::FirstReturning(const inspector_type& result) {
    // Compares type names, not type objects, so registrations that linking skipped can match too.
    return binary_operator(
        cursor.First(CurrentList(), ParentList(), ResultIs{result.Type().NameData()}));
}

binary_operator binary_operator_iterator::NextReturning(const inspector_type& result) {
    return binary_operator(cursor.Next(ResultIs{result.Type().NameData()}));
}
