// The relevance type "regular expression": the phrases "regex", "regular expression", "case
// insensitive regex" and "case insensitive regular expression" (each with one value, compiled
// once per pattern and flags), "regex escape", and the relations contains, "=" (either side),
// starts with and ends with between strings and expressions.
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/regex/RegularExpression.h"

namespace {

using Expression = regular_expression;
using Iterator = regular_expression_iterator;
using Text = inspector_string;
using Phrase = IteratedPropertyByIndexOfWorld<Iterator, Expression, Text>;
using TextFirst = bool (*)(const Text&, const Expression&);
using ExpressionFirst = bool (*)(const Expression&, const Text&);
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Expression, FingerprintingChoice::notFingerprinted> regularExpressionType;

const Phrase regex("regex", "regexes", &Iterator::FirstCaseSensitive, &Iterator::Next, pure);
const Phrase regularExpression("regular expression", "regular expressions",
                               &Iterator::FirstCaseSensitive, &Iterator::Next, pure);
const Phrase caseInsensitiveRegex("case insensitive regex", "case insensitive regexes",
                                  &Iterator::FirstCaseInsensitive, &Iterator::Next, pure);
const Phrase caseInsensitiveRegularExpression("case insensitive regular expression",
                                              "case insensitive regular expressions",
                                              &Iterator::FirstCaseInsensitive, &Iterator::Next,
                                              pure);
const PropertyOfObject<Text, Text> escape("regex escape", "regex escapes", &regex_escape, pure);

const RelationContains<Text, Expression> contains(pure, TextFirst(&Contains));
const RelationEqual<Text, Expression> equalTextFirst(pure, TextFirst(&operator==));
const RelationEqual<Expression, Text> equalExpressionFirst(pure, ExpressionFirst(&operator==));
const RelationStartsWith<Text, Expression> startsWith(pure, TextFirst(&StartsWith));
const RelationEndsWith<Text, Expression> endsWith(pure, TextFirst(&EndsWith));

} // namespace
