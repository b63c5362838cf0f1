// unary_operator: the relevance "unary operator", a reference to one unary operator
// registration of the current engine context's registry, with its name, symbol, operand and
// result types, its text form, and the iteration over the registrations.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/RegistrationRecords.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/meta/InspectorType.h"
#include "relevance/types/meta/RegistrationCursor.h"

class unary_operator {
public:
    static constexpr const char* inspectorTypeName = "unary operator";

    explicit unary_operator(const UnaryOperatorRegistration& registration)
        : registration(&registration) {}

    const UnaryOperatorRegistration& Registration() const { return *registration; }

private:
    const UnaryOperatorRegistration* registration;
};

// "minus" and "-".
inspector_string name_of_operator(Of, const unary_operator& op);
inspector_string symbol_of_operator(Of, const unary_operator& op);
inspector_type result_type(Of, const unary_operator& op);
// NoSuchObject when the operand type name is empty.
inspector_type operand_type(Of, const unary_operator& op);
// The symbol, " <", the operand type, ">: " and the result type: "- <integer>: integer".
inspector_string asString(const unary_operator& op);

// The walk over the unary operator registrations (the current registry's, then its parent's).
class unary_operator_iterator {
public:
    void Start();
    void SkipToNext();
    bool TryParentRegistry();
    // Symbol or, failing that, name equal to `text`.
    void SkipToName(const inspector_string& text);
    void SkipToResult(const inspector_type& result);
    // The current registration; NoSuchObject at the end.
    unary_operator operator*() const;

    unary_operator First();
    unary_operator Next();
    unary_operator FirstWithName(const inspector_string& text);
    unary_operator NextWithName(const inspector_string& text);
    unary_operator FirstWithResult(const inspector_type& result);
    unary_operator NextWithResult(const inspector_type& result);

private:
    RegistrationCursor<UnaryOperatorRegistration> cursor;
};
