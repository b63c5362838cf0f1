// binary_operator: the relevance "binary operator", a reference to one binary operator
// registration of the current engine context's registry (as registered: its id and its three
// type names, not the linked types), with its name, symbol and types, its text form, and the
// iteration over the registrations.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/RegistrationRecords.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/meta/InspectorType.h"
#include "relevance/types/meta/RegistrationCursor.h"

class binary_operator {
public:
    static constexpr const char* inspectorTypeName = "binary operator";

    explicit binary_operator(const BinaryOperatorRegistration& registration)
        : registration(&registration) {}

    const BinaryOperatorRegistration& Registration() const { return *registration; }

private:
    const BinaryOperatorRegistration* registration;
};

// The id's name ("less than or equal") and symbol ("<=").
inspector_string name_of_operator(Of, const binary_operator& op);
inspector_string symbol_of_operator(Of, const binary_operator& op);
// Each throws NoSuchObject when the registered name is empty or names no type.
inspector_type result_type(Of, const binary_operator& op);
inspector_type left_operand_type(Of, const binary_operator& op);
inspector_type right_operand_type(Of, const binary_operator& op);
// "<left> symbol <right>: result", for example "<integer> + <integer>: integer".
inspector_string asString(const binary_operator& op);

// The walk over the binary operator registrations in registration order, every one listed
// (also those that linking skipped, and duplicates). Each member throws NoSuchObject past the
// last match.
class binary_operator_iterator {
public:
    binary_operator First();
    binary_operator Next();
    // Symbol or name equal to `text`.
    binary_operator FirstWithName(const inspector_string& text);
    binary_operator NextWithName(const inspector_string& text);
    // Result type name equal to the type's name.
    binary_operator FirstReturning(const inspector_type& result);
    binary_operator NextReturning(const inspector_type& result);

private:
    RegistrationCursor<BinaryOperatorRegistration> cursor;
};
