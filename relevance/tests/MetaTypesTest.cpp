// The meta types end to end: relevance text that looks at the registry's own vocabulary (types,
// properties, unary and binary operators, casts) and the exact answers it gets, including the
// text forms of registrations and the registrations whose type names the registry does not know.
#include "relevance/engine/registry/Registration.h"
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

namespace {

// Registrations that name a type no inspector file registers: linking skips them, but the meta
// types still list them.
void NoOperation(void*, const void*, const void*, const void*) {}
// Takes one pointer fewer than NoOperation, since a cast has one operand where a binary operator
// has two.
void NoConversion(void*, const void*, const void*) {}

// Ties two registrations to the lifetime of one object: the constructor makes them and the
// destructor removes them in reverse order.
struct UnknownTypeRegistrations {
    UnknownTypeRegistrations() {
        // Only the left operand type is unknown; integer and boolean are real types. The binary
        // operator table therefore expects "<meta test unknown> contains <integer>: boolean", with
        // a right operand type and a result type that can still be asked for.
        Register_Binary_Operator(&binary, BinaryOperatorRegistrationBlock::size,
                                 BinaryOperatorID::contains, "meta test unknown", "integer",
                                 "boolean", &NoOperation, nullptr, DependsOnlyOnParameters);
        // Here the operand type is unknown and the result type known, so the cast table finds no
        // operand type but does find "string" as result.
        Register_Cast(&cast, CastRegistrationBlock::size, "meta test cast", "meta test unknown",
                      "string", &NoConversion, nullptr, DependsOnlyOnParameters);
    }
    ~UnknownTypeRegistrations() {
        Unregister_Cast(&cast);
        Unregister_Binary_Operator(&binary);
    }
    // The registration calls are given the addresses of these blocks, so the blocks must stay in
    // place until the destructor has unregistered them.
    BinaryOperatorRegistrationBlock binary;
    CastRegistrationBlock cast;
};
// Built during static initialization, so that both registrations exist before the tests run. Its
// name is used nowhere else; construction and destruction do the work.
const UnknownTypeRegistrations unknownTypeRegistrations;

using Case = AnswerCase;

// Fixture for the five tables below, whose rows ask the registry about itself. Many rows narrow a
// lookup with "whose", for example to a direct object type of integer, because the same name may
// be registered for other types too and the answer must match exactly.
class MetaTypeAnswers : public AnswerTable {};

TEST_P(MetaTypeAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

// Type names match by exact case. An unknown or unfinished name such as "( integer" simply does
// not exist, while a complete tuple name is accepted as a type. "integer" has no parent: asked for
// directly that is an error, under "exists" it is False. The sizes are in bytes, 8 for the 64-bit
// integer.
const Case types[] = {
    {"type \"integer\"", "integer"},
    {"name of type \"integer\"", "integer"},
    {"size of type \"integer\"", "8"},
    {"size of type \"boolean\"", "1"},
    {"parent of type \"integer with multiplicity\"", "integer"},
    {"parent of type \"integer\"", "evaluate: ArgumentDoesNotExist"},
    {"exists parent of type \"integer\"", "False"},
    {"exists type \"Integer\"", "False"},
    {"exists type \"no such type\"", "False"},
    {"exists type \"( integer\"", "False"},
    {"type \"( integer, string )\"", "( integer, string )"},
    {"type \"integer\" = type \"integer\"", "True"},
    {"type \"integer\" = type \"string\"", "False"},
    {"type \"integer\" = parent of type \"integer with multiplicity\"", "True"},
    {"type 1", "bind: OperationNotDefined"},
    // Ascending byte order of the names; the world type's empty name comes first.
    {"names of types whose (it = type \"string\" or it = type \"boolean\" or it = type "
     "\"integer\")",
     "boolean; integer; string"},
    {"exists types whose (name of it = \"\")", "True"},
    {"number of types whose (it = type \"type\" or it = type \"property\" or it = type \"cast\" or "
     "it = type \"unary operator\" or it = type \"binary operator\")",
     "5"},
};
INSTANTIATE_TEST_SUITE_P(Types, MetaTypeAnswers, testing::ValuesIn(types));

// A property is shown as its name, the index type in angle brackets, "of" with the direct object
// type, and the result type; parts it lacks are left out. The name shown is the usual one: plural
// for a multivalued property, else singular. So a lookup of "minimum" shows "minima", and "bits"
// shows "bit". World properties have no direct object type and belong to the type with the empty
// name. Where the number of properties depends on what is registered, rows compare two counts, and
// a second row shows that no wrong member is among them.
const Case properties[] = {
    {"(properties \"bit\") whose (direct object type of it = type \"integer\")",
     "bit <integer> of <integer>: boolean"},
    // The named "type" has the plural "types" too; only the iterated one is multivalued.
    {"properties \"types\"", "type <string>: type; types: type"},
    {"multivalueds of properties \"types\"", "False; True"},
    {"(properties \"minimum\") whose (direct object type of it = type \"integer\")",
     "minima of <integer>: integer"},
    {"properties \"greatest integer\"", "greatest integer: integer"},
    {"exists index types of properties \"greatest integer\"", "False"},
    {"exists direct object types of properties \"greatest integer\"", "False"},
    {"index types of (properties \"bit\") whose (direct object type of it = type \"integer\")",
     "integer"},
    {"result types of (properties \"bit\") whose (direct object type of it = type \"integer\")",
     "boolean"},
    // The numbered and the named world property share the singular name.
    {"properties \"integer\"", "integer <integer>: integer; integer <string>: integer"},
    {"(properties of type \"\") whose (plural name of it = \"integers\")",
     "integer <integer>: integer; integer <string>: integer"},
    {"singular names of (properties \"minima\") whose (direct object type of it = type "
     "\"integer\")",
     "minimum"},
    {"plural names of (properties \"minimum\") whose (direct object type of it = type "
     "\"integer\")",
     "minima"},
    {"usual names of (properties \"minimum\") whose (direct object type of it = type "
     "\"integer\")",
     "minima"},
    {"usual names of (properties \"bits\") whose (direct object type of it = type \"integer\")",
     "bit"},
    {"multivalueds of (properties \"minimum\") whose (direct object type of it = type "
     "\"integer\")",
     "True"},
    {"multivalueds of (properties \"bit\") whose (direct object type of it = type \"integer\")",
     "False"},
    {"dependencies known of properties \"lower bound\"", "False"},
    {"dependencies known of (properties \"bit\") whose (direct object type of it = type "
     "\"integer\")",
     "True"},
    {"(properties returning (type \"boolean\")) whose (direct object type of it = type "
     "\"integer\")",
     "bit <integer> of <integer>: boolean"},
    {"properties \"Bit\"", "<none>"},
    {"properties \"no such property\"", "<none>"},
    // The properties of the world type are exactly the world properties.
    {"number of properties of type \"\" = number of properties whose (not exists direct object "
     "type of it)",
     "True"},
    {"exists (properties of type \"\") whose (exists direct object type of it)", "False"},
    {"number of properties returning (type \"type\") = number of properties whose (result type "
     "of it = type \"type\")",
     "True"},
    {"exists (properties returning (type \"integer\")) whose (not (result type of it = type "
     "\"integer\"))",
     "False"},
};
INSTANTIATE_TEST_SUITE_P(Properties, MetaTypeAnswers, testing::ValuesIn(properties));

// The integer negation among the unary operators, whatever other types register.
#define INTEGER_NEGATION "(unary operators \"-\") whose (operand type of it = type \"integer\")"

// The macro is a string literal, so it joins the literal before it into one expression. An
// operator is found by name or by symbol, again by exact case. The row that compares the count for
// "-" with the count of unary operators holds only while minus is the sole unary operator;
// registering another one breaks it.
const Case unaryOperators[] = {
    {INTEGER_NEGATION, "- <integer>: integer"},
    {"names of " INTEGER_NEGATION, "minus"},
    {"symbols of " INTEGER_NEGATION, "-"},
    {"result types of " INTEGER_NEGATION, "integer"},
    {"(unary operators returning (type \"integer\")) whose (operand type of it = type "
     "\"integer\")",
     "- <integer>: integer"},
    {"number of unary operators \"minus\" = number of unary operators \"-\"", "True"},
    {"number of unary operators \"-\" = number of unary operators", "True"},
    {"number of unary operators \"+\"", "0"},
    {"unary operators \"Minus\"", "<none>"},
};
INSTANTIATE_TEST_SUITE_P(UnaryOperators, MetaTypeAnswers, testing::ValuesIn(unaryOperators));

// The text form uses the symbol even when the lookup used the name: "less than or equal" is shown
// with <=. Counts are compared with each other or with 0, so new comparable types do not disturb
// them. The rows that ask for a missing left operand type expect exactly the one registration made
// above, so another one with an unknown left type would add an answer and fail them.
const Case binaryOperators[] = {
    {"(binary operators \"+\") whose (left operand type of it = type \"integer\")",
     "<integer> + <integer>: integer"},
    {"(binary operators \"less than or equal\") whose (left operand type of it = type "
     "\"string\")",
     "<string> <= <string>: boolean"},
    {"names of (binary operators \"<=\") whose (right operand type of it = type \"integer\")",
     "less than or equal"},
    {"symbols of (binary operators \"less than or equal\") whose (right operand type of it = "
     "type \"integer\")",
     "<="},
    {"(binary operators \"contains\") whose (right operand type of it = type \"string\")",
     "<string> contains <string>: boolean"},
    {"number of binary operators \"<\" = number of binary operators \"less than\"", "True"},
    {"number of binary operators \"<\" > 0", "True"},
    {"number of binary operators \"Less Than\"", "0"},
    // The comparable bundles' relations return booleans.
    {"exists (binary operators \"<\") whose (result type of it != type \"boolean\")", "False"},
    {"number of (binary operators returning (type \"boolean\")) whose (symbol of it = \"=\") = "
     "number of binary operators \"=\"",
     "True"},
    // A registration naming an unknown type is listed; that type gives no value.
    {"(binary operators) whose (not exists left operand type of it)",
     "<meta test unknown> contains <integer>: boolean"},
    {"right operand types of (binary operators) whose (not exists left operand type of it)",
     "integer"},
    {"result types of (binary operators) whose (not exists left operand type of it)", "boolean"},
};
INSTANTIATE_TEST_SUITE_P(BinaryOperators, MetaTypeAnswers, testing::ValuesIn(binaryOperators));

// The form is operand type, "as", cast name, then result type. For "uppercase" the cast's name
// differs from its result type, string, which keeps the two apart in the answers. The expected
// order, string before boolean, is not alphabetical and is part of the exact answer. Asking for
// the unknown operand type under "exists" gives False and no error.
const Case casts[] = {
    {"names of casts from of type \"boolean\"", "string; boolean"},
    {"casts from of type \"boolean\"",
     "<boolean> as string: string; <boolean> as boolean: boolean"},
    {"casts \"uppercase\"", "<string> as uppercase: string"},
    {"names of casts \"uppercase\"", "uppercase"},
    {"operand types of casts \"uppercase\"", "string"},
    {"result types of casts \"uppercase\"", "string"},
    {"exists (casts \"string\") whose (result type of it != type \"string\")", "False"},
    {"exists (casts \"string\") whose (operand type of it = type \"type\")", "True"},
    {"(casts returning (type \"boolean\")) whose (operand type of it = type \"boolean\")",
     "<boolean> as boolean: boolean"},
    {"casts \"no such cast\"", "<none>"},
    // A registration naming an unknown type is listed; that type gives no value.
    {"casts \"meta test cast\"", "<meta test unknown> as meta test cast: string"},
    {"exists operand types of casts \"meta test cast\"", "False"},
    {"result types of casts \"meta test cast\"", "string"},
};
// The prefix tells these runs apart from the other tables, which share the same suite and test
// name.
INSTANTIATE_TEST_SUITE_P(Casts, MetaTypeAnswers, testing::ValuesIn(casts));

} // namespace
