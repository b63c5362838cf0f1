// Rendering the outcome of relevance text for end-to-end tests.
#include "relevance/tests/RelevanceAnswers.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/TupleNode.h"

#include <exception>
#include <memory>
#include <typeinfo>

// Text becomes an answer in stages: Bind parses and binds it, RelevanceAnswer then converts the
// result to strings and walks the values, and RelevanceType stops after binding to read the type.
// Both return failures as text, while Bound lets them propagate. All of them hold the expression
// in an ExpressionPtr, so this deleter also runs when an exception or an early return ends the
// work.
void DeleteExpression::operator()(InspectorExpression* expression) const {
    Delete_Inspector_Expression(expression);
}

ExpressionPtr NewExpression(const InspectorContext* context) {
    return ExpressionPtr(Create_New_Inspector_Expression(context));
}

namespace {

UStringRef<UTF8> Utf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

// typeid on a reference to a polymorphic class gives the dynamic type, so the name is that of the
// class thrown, not std::exception.
std::string Failure(const char* phase, const std::exception& e) {
    return std::string(phase) + ": " + DemangledTypeName(typeid(e));
}

// The cast is unchecked: the value must be an inspector_string, which is why RelevanceAnswer
// coerces to string before rendering.
std::string StringOf(const void* value) {
    const auto& text = *static_cast<const inspector_string*>(value);
    return std::string(reinterpret_cast<const char*>(text.Bytes().begin()), text.Bytes().Size());
}

// The members of a tuple value of `type` joined by ", "; a member that is a tuple itself is
// rendered the same way in parentheses. The chain's types say where it ends: after the last
// member comes the world.
std::string MembersOf(const void* value, const GuardType* type) {
    std::string members;
    auto* node = static_cast<const TupleNode*>(value);
    // Type and node advance together, since the node's pointers are untyped and only the type
    // tells how to read them.
    for (; type->IsTuple() && node != nullptr;
         type = type->RestType(), node = static_cast<const TupleNode*>(node->rest)) {
        if (!members.empty()) members += ", ";
        const GuardType* member = type->FirstMemberType();
        members +=
            member->IsTuple() ? "(" + MembersOf(node->first, member) + ")" : StringOf(node->first);
    }
    return members;
}

// Parses and binds; returns the failure text, or "" with `expression` ready.
std::string Bind(const std::string& text, const InspectorContext* context,
                 ExpressionPtr& expression) {
    expression = NewExpression(context);
    try {
        Add_Text_To_Inspector_Expression(expression.get(), Utf8(text));
    } catch (const std::exception& e) {
        return Failure("parse", e);
    }
    try {
        End_Text_Of_Inspector_Expression(expression.get());
    } catch (const std::exception& e) {
        // Ending the text can raise both late parse errors and binding errors, so the class name
        // decides the phase. A name with none of the fragments below, such as OperationNotDefined,
        // is reported as bind; a new parse error class must contain one of them.
        const std::string name = DemangledTypeName(typeid(e));
        // The lexer finishes its last lexeme only when the text ends.
        bool parsing = false;
        for (const char* part : {"Pars", "Unfinished", "TooLarge", "TooLong", "Unexpected",
                                 "InvalidOperator", "StringEncoding", "TooDeeplyNested"})
            parsing = parsing || name.find(part) != std::string::npos;
        return Failure(parsing ? "parse" : "bind", e);
    }
    return "";
}

} // namespace

ExpressionPtr Bound(const std::string& text, const InspectorContext* context) {
    ExpressionPtr expression = NewExpression(context);
    Add_Text_To_Inspector_Expression(expression.get(), Utf8(text));
    End_Text_Of_Inspector_Expression(expression.get());
    return expression;
}

std::string RelevanceAnswer(const std::string& text, const InspectorContext* context) {
    ExpressionPtr expression;
    std::string failure = Bind(text, context, expression);
    if (!failure.empty()) return failure;
    const char* types[] = {"string"};
    try {
        if (expression->RootExpression().Type()->IsTuple())
            Coerce_Inspector_Tuple_Expression(expression.get(), types, 1, "string", "string");
        else
            Coerce_Inspector_Expression(expression.get(), "string", "string");
    } catch (const std::exception& e) {
        // Text that binds can still have no conversion to string, as with a regular expression;
        // that counts as a bind failure too.
        return Failure("bind", e);
    }
    // Read after the coercion, which can change the root type; the values must be rendered by the
    // type they now have.
    const GuardType* rootType = expression->RootExpression().Type();
    std::string answer;
    bool any = false;
    try {
        for (const void* value = First_Value_Of_Inspector_Expression(expression.get());
             value != nullptr; value = Next_Value_Of_Inspector_Expression(expression.get())) {
            if (any) answer += "; ";
            any = true;
            answer += rootType->IsTuple() ? MembersOf(value, rootType) : StringOf(value);
        }
    } catch (const std::exception& e) {
        // Values already collected are dropped: a failure at the third value reports only the
        // failure.
        return Failure("evaluate", e);
    }
    return any ? answer : "<none>";
}

// No coercion happens here, so the name is the text's own type, and types without a string form
// can be named as well.
std::string RelevanceType(const std::string& text, const InspectorContext* context) {
    ExpressionPtr expression;
    std::string failure = Bind(text, context, expression);
    if (!failure.empty()) return failure;
    ConstData name;
    Type_Name_Of_Inspector_Expression(expression.get(), &name);
    return std::string(reinterpret_cast<const char*>(name.begin()), name.Size());
}
