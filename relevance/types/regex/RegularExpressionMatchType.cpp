// The relevance type "regular expression match", derived from "substring", and its phrases:
// every "match" and the "first match" of an expression in a string, and the "parenthesized
// parts" of a match, as a list or by number.
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/regex/RegularExpressionMatch.h"

namespace {

using Match = regular_expression_match;
using Matches = regular_expression_match_iterator;
using Parts = regular_expression_match_part_iterator;
using Text = inspector_string;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const DerivedType<Match, substring, FingerprintingChoice::notFingerprinted> matchType;

const IteratedPropertyByIndexOfObject<Matches, Match, regular_expression, Text>
    match("match", "matches", &Matches::Start, &Matches::Finished, &Matches::Next, pure);
const IteratedPropertyByIndexOfObject<Matches, Match, regular_expression, Text>
    firstMatch("first match", "first matches", &Matches::Start, &Matches::FirstFinished,
               &Matches::Next, pure);
const IteratedPropertyOfObject<Parts, substring, Match> parts("parenthesized part",
                                                              "parenthesized parts", &Parts::Start,
                                                              &Parts::Finished, &Parts::Next, pure);
const PropertyByIndexOfObject<substring, integer, Match>
    partByNumber("parenthesized part", "parenthesized parts", &MatchPart, pure);

} // namespace
