// The operations of the relevance "unary operator" values and the walk over the registrations.
#include "relevance/types/meta/UnaryOperator.h"

#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "relevance/types/meta/MetaTypeSupport.h"

namespace {

struct NameOrSymbolIs {
    ConstData text;
    bool operator()(const UnaryOperatorRegistration& r) const {
        return NameBytes(r.id.Symbol()) == text || NameBytes(r.id.Name()) == text;
    }
};
struct ResultIs {
    ConstData typeName;
    bool operator()(const UnaryOperatorRegistration& r) const {
        return NameBytes(r.resultTypeName) == typeName;
    }
};

const RegistrationList<UnaryOperatorRegistration>& CurrentList() {
    return CurrentTypeRegistry().UnaryOperatorRegistrations();
}

} // namespace

inspector_string name_of_operator(Of, const unary_operator& op) {
    return AsInspectorString(NameBytes(op.Registration().id.Name()));
}

inspector_string symbol_of_operator(Of, const unary_operator& op) {
    return AsInspectorString(NameBytes(op.Registration().id.Symbol()));
}

inspector_type result_type(Of, const unary_operator& op) {
    return inspector_type(TypeNamed(NameBytes(op.Registration().resultTypeName)));
}

inspector_type operand_type(Of, const unary_operator& op) {
    return inspector_type(RegisteredTypeNamed(op.Registration().operandTypeName));
}

inspector_string asString(const unary_operator& op) {
    const UnaryOperatorRegistration& r = op.Registration();
    return JoinInInspectorMemory({NameBytes(r.id.Symbol()), ConstData(" <"),
                                  NameBytes(r.operandTypeName), ConstData(">: "),
                                  NameBytes(r.resultTypeName)});
}

void unary_operator_iterator::Start() {
    cursor.Start(CurrentList(), ParentRegistrationList<UnaryOperatorRegistration>());
}

void unary_operator_iterator::SkipToNext() {
    cursor.SkipToNext();
}

bool unary_operator_iterator::TryParentRegistry() {
    return cursor.TryParentRegistry();
}

void unary_operator_iterator::SkipToName(const inspector_string& text) {
    cursor.SkipTo(NameOrSymbolIs{text.Bytes()});
}

void unary_operator_iterator::SkipToResult(const inspector_type& result) {
    cursor.SkipTo(ResultIs{result.Type().NameData()});
}

unary_operator unary_operator_iterator::operator*() const {
    return unary_operator(*cursor);
}

unary_operator unary_operator_iterator::First() {
    Start();
    return **this;
}

unary_operator unary_operator_iterator::Next() {
    SkipToNext();
    return **this;
}

unary_operator unary_operator_iterator::FirstWithName(const inspector_string& text) {
    Start();
    SkipToName(text);
    return **this;
}

unary_operator unary_operator_iterator::NextWithName(const inspector_string& text) {
    SkipToNext();
    SkipToName(text);
    return **this;
}

unary_operator unary_operator_iterator::FirstWithResult(const inspector_type& result) {
    Start();
    SkipToResult(result);
    return **this;
}

unary_operator unary_operator_iterator::NextWithResult(const inspector_type& result) {
    SkipToNext();
    SkipToResult(result);
    return **this;
}
