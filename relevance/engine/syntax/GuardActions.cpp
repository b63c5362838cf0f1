// The action objects. They are constant-initialised, so they exist before any static
// initialiser runs and are never written.
#include "relevance/engine/syntax/GuardActions.h"

namespace {

using L = GuardLanguage;
using Id = BinaryOperatorID;

// The braces fill the descriptor by position: id, reversed, negated. Both flags are bool, so
// swapping them still compiles but gives the operator another meaning.
constexpr ExtendedBinaryOperator Plain(Id id) {
    return {id, false, false};
}
constexpr ExtendedBinaryOperator Reversed(Id id) {
    return {id, true, false};
}
constexpr ExtendedBinaryOperator Negated(Id id) {
    return {id, false, true};
}
// Both flags apply: the operands change places, the operator runs, and its result is negated. With
// lessThan, operands 5 and 3 become 3 < 5, which is true, so the result is false.
constexpr ExtendedBinaryOperator ReversedNegated(Id id) {
    return {id, true, true};
}

} // namespace

using O = GuardOperatorActions;
// Operator actions pair the grammar symbol, which decides where the token may stand, with the
// descriptor, which decides what is computed. Changing the symbol changes precedence; changing the
// descriptor does not.
constinit const GuardOperatorAction O::notEqual{L::relationOperator, Negated(Id::equal)};
// Concatenation shares the symbol of "*" and "/", so it binds more tightly than "+": "a & b + c"
// groups as "(a & b) + c".
constinit const GuardOperatorAction O::concatenate{L::productOperator, Plain(Id::concatenate)};
constinit const GuardParsingAction O::open{L::openParenthesis};
constinit const GuardParsingAction O::close{L::closeParenthesis};
constinit const GuardOperatorAction O::times{L::productOperator, Plain(Id::times)};
// Plus does not share a symbol with minus, because minus may also stand as a prefix and plus may
// not.
constinit const GuardOperatorAction O::plus{L::plusOperator, Plain(Id::plus)};
constinit const GuardParsingAction O::comma{L::commaOperator};
constinit const GuardParsingAction O::minus{L::minusOperator};
constinit const GuardOperatorAction O::divide{L::productOperator, Plain(Id::divide)};
constinit const GuardParsingAction O::collect{L::semicolonOperator};
constinit const GuardOperatorAction O::less{L::relationOperator, Plain(Id::lessThan)};
constinit const GuardOperatorAction O::lessOrEqual{L::relationOperator, Plain(Id::lessThanOrEqual)};
constinit const GuardOperatorAction O::equal{L::relationOperator, Plain(Id::equal)};
constinit const GuardOperatorAction O::greater{L::relationOperator, Reversed(Id::lessThan)};
// "5 >= 3" is computed as "3 <= 5". This differs from notLess below, which keeps the operand order
// and negates lessThan.
constinit const GuardOperatorAction O::greaterOrEqual{L::relationOperator,
                                                      Reversed(Id::lessThanOrEqual)};
constinit const GuardParsingAction O::bar{L::barOperator};

using W = GuardPhraseActions;
constinit const GuardParsingAction W::as{L::asWord};
constinit const GuardParsingAction W::exists{L::existsWord};
// Non-existence has a symbol of its own and is not built from "not" and "exists", so the grammar
// gives it a separate production.
constinit const GuardParsingAction W::notExists{L::notExistsWord};
constinit const GuardParsingAction W::of{L::ofWord};
constinit const GuardParsingAction W::logicalNot{L::notWord};
constinit const GuardParsingAction W::whose{L::whoseWord};
constinit const GuardItAction W::it{};
// Remainder sits on the level of "*" and groups from the left: "7 * 5 mod 3" is "(7 * 5) mod 3",
// which is 2.
constinit const GuardOperatorAction W::modulo{L::productOperator, Plain(Id::mod)};
constinit const GuardOperatorAction W::equal{L::relationOperator, Plain(Id::equal)};
constinit const GuardOperatorAction W::less{L::relationOperator, Plain(Id::lessThan)};
constinit const GuardOperatorAction W::lessOrEqual{L::relationOperator, Plain(Id::lessThanOrEqual)};
constinit const GuardOperatorAction W::notEqual{L::relationOperator, Negated(Id::equal)};
constinit const GuardOperatorAction W::greater{L::relationOperator, Reversed(Id::lessThan)};
constinit const GuardOperatorAction W::greaterOrEqual{L::relationOperator,
                                                      Reversed(Id::lessThanOrEqual)};
constinit const GuardOperatorAction W::notLess{L::relationOperator, Negated(Id::lessThan)};
constinit const GuardOperatorAction W::notLessOrEqual{L::relationOperator,
                                                      Negated(Id::lessThanOrEqual)};
// For operands 2 and 3 the reversal gives 3 < 2, which is false, and the negation makes it true: 2
// is not greater than 3.
constinit const GuardOperatorAction W::notGreater{L::relationOperator,
                                                  ReversedNegated(Id::lessThan)};
// Equal operands show why the id must be lessThanOrEqual: 3 and 3 give 3 <= 3, true, negated to
// false.
constinit const GuardOperatorAction W::notGreaterOrEqual{L::relationOperator,
                                                         ReversedNegated(Id::lessThanOrEqual)};
constinit const GuardOperatorAction W::startsWith{L::relationOperator, Plain(Id::startsWith)};
constinit const GuardOperatorAction W::endsWith{L::relationOperator, Plain(Id::endsWith)};
constinit const GuardOperatorAction W::contains{L::relationOperator, Plain(Id::contains)};
constinit const GuardOperatorAction W::notStartsWith{L::relationOperator, Negated(Id::startsWith)};
constinit const GuardOperatorAction W::notEndsWith{L::relationOperator, Negated(Id::endsWith)};
constinit const GuardOperatorAction W::notContains{L::relationOperator, Negated(Id::contains)};
// The container is the text's right operand, while contains expects it on the left, hence the
// reversal.
constinit const GuardOperatorAction W::containedBy{L::relationOperator, Reversed(Id::contains)};
constinit const GuardOperatorAction W::notContainedBy{L::relationOperator,
                                                      ReversedNegated(Id::contains)};
// "and" and "or" carry no operator descriptor; their own symbols lead to the dedicated productions
// BinaryAnd and BinaryOr.
constinit const GuardParsingAction W::logicalAnd{L::andWord};
constinit const GuardParsingAction W::logicalOr{L::orWord};
constinit const GuardParsingAction W::ifKeyword{L::ifWord};
constinit const GuardParsingAction W::thenKeyword{L::thenWord};
constinit const GuardParsingAction W::elseKeyword{L::elseWord};
