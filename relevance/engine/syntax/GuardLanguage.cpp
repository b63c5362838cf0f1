// The relevance grammar. Productions are attached in priority order: in every chain of
// productions that begin with the same symbol, the longer ones come before the unit production
// that lifts the symbol to the next level, so that a token the longer ones expect is taken by
// them and any other token ends the term. Levels, from the tightest: properties with their index
// and filters, "of", "as", the prefixes, the bar, products, sums, relations, "and", "or", tuples,
// collections, "if".
#include "relevance/engine/syntax/GuardLanguage.h"

#include "foundation/text/grammar/ProductionOf.h"

namespace {

using L = GuardLanguage;
using R = GuardRPNSemantics;
// K is the number of symbols on the right-hand side and must match the length of the list given to
// the constructor.
template <std::uint16_t K>
using P = ProductionOf<L, R, K>;

} // namespace

// The grammar and its productions are function-local statics, so they are constructed once, on the
// first call, and stay alive after it returns.
const GuardLanguage::GuardGrammar& GuardLanguage::TheGrammar() {
    static GuardGrammar grammar;
    // A null action means the step only changes the symbol and calls no semantics. Parentheses
    // thus turn any whole expression back into a primary term.
    static P<3> parentheses(nullptr, L::primaryTerm,
                            {L::openParenthesis, L::expressionTerm, L::closeParenthesis});
    static P<2> primaryProperty(&R::IndexedProperty, L::propertyTerm,
                                {L::ordinaryPhrase, L::primaryTerm});
    // This has the same action as the form above, but spells out the parentheses, so that an
    // opening parenthesis right after a phrase is read as the start of its index.
    static P<4> indexedProperty(
        &R::IndexedProperty, L::propertyTerm,
        {L::ordinaryPhrase, L::openParenthesis, L::expressionTerm, L::closeParenthesis});
    static P<1> computedProperty(&R::ComputedProperty, L::propertyTerm, {L::primaryTerm});
    static P<1> plainProperty(&R::PlainProperty, L::propertyTerm, {L::ordinaryPhrase});
    // The left recursion lets filters follow one another, each applied to the result so far. Since
    // this level lies below "of", "a of b whose (c)" filters b, not "a of b".
    static P<3> filteredProperty(&R::Filter, L::propertyTerm,
                                 {L::propertyTerm, L::whoseWord, L::primaryTerm});
    // The recursion is on the right: "a of b of c" is "a of (b of c)". The last property, c, is
    // reduced first through GlobalProperty, and then b and a are each applied to what stands to
    // their right.
    static P<3> scopedProperty(&R::ScopedProperty, L::referenceTerm,
                               {L::propertyTerm, L::ofWord, L::referenceTerm});
    static P<1> globalProperty(&R::GlobalProperty, L::referenceTerm, {L::propertyTerm});
    static P<1> promoteReference(nullptr, L::castTerm, {L::referenceTerm});
    // Casts chain from the left and take in a whole "of" chain: "a of b as c as d" is "((a of b)
    // as c) as d".
    static P<3> typeCast(&R::Cast, L::castTerm, {L::castTerm, L::asWord, L::ordinaryPhrase});
    static P<1> promoteCast(nullptr, L::unaryTerm, {L::castTerm});
    static P<2> checkExistence(&R::CheckExistence, L::unaryTerm, {L::existsWord, L::unaryTerm});
    static P<2> checkNonexistence(&R::CheckNonexistence, L::unaryTerm,
                                  {L::notExistsWord, L::unaryTerm});
    // Prefixes bind more tightly than relations, so "not a = b" groups as "(not a) = b". Negating
    // the comparison takes parentheses. The operand is itself a unary term, so prefixes can be
    // stacked.
    static P<2> unaryNot(&R::UnaryNot, L::unaryTerm, {L::notWord, L::unaryTerm});
    static P<2> unaryMinus(&R::UnaryMinus, L::unaryTerm, {L::minusOperator, L::unaryTerm});
    static P<1> promoteUnary(nullptr, L::barTerm, {L::unaryTerm});
    static P<3> makeBar(&R::BinaryBar, L::barTerm, {L::barTerm, L::barOperator, L::unaryTerm});
    // The finished symbols separate a complete chain from one that can still grow. The chain
    // continues on barTerm; once lifted, it can take no further bar.
    static P<1> finishBar(nullptr, L::finishedBar, {L::barTerm});
    static P<1> promoteBar(nullptr, L::productTerm, {L::finishedBar});
    // The right operand is a unary term, so "a | b * c" is "(a | b) * c", while a bar in a later
    // factor needs parentheses.
    static P<3> productOperation(&R::ExecuteBinaryOperator, L::productTerm,
                                 {L::productTerm, L::productOperator, L::unaryTerm});
    static P<1> finishProduct(nullptr, L::finishedProduct, {L::productTerm});
    static P<1> promoteProduct(nullptr, L::sumTerm, {L::finishedProduct});
    static P<3> add(&R::ExecuteBinaryOperator, L::sumTerm,
                    {L::sumTerm, L::plusOperator, L::finishedProduct});
    // Subtraction needs its own production and action because the minus token brings no operator.
    // It shares the left-recursive sum level with "+", so "8 - 3 - 2" is "(8 - 3) - 2", which is
    // 3.
    static P<3> subtract(&R::BinaryMinus, L::sumTerm,
                         {L::sumTerm, L::minusOperator, L::finishedProduct});
    static P<1> finishSum(nullptr, L::finishedSum, {L::sumTerm});
    // Both sides are finished sums and the result is not one, so relations do not chain: "a = b =
    // c" is accepted only with parentheses.
    static P<3> relate(&R::ExecuteBinaryOperator, L::relationTerm,
                       {L::finishedSum, L::relationOperator, L::finishedSum});
    static P<1> promoteSum(nullptr, L::relationTerm, {L::finishedSum});
    static P<1> promoteRelation(nullptr, L::andTerm, {L::relationTerm});
    static P<3> conjoin(&R::BinaryAnd, L::andTerm, {L::andTerm, L::andWord, L::relationTerm});
    static P<1> finishAnd(nullptr, L::finishedAnd, {L::andTerm});
    static P<1> promoteAnd(nullptr, L::orTerm, {L::finishedAnd});
    // The operands are finished "and" chains, so "a or b and c" is "a or (b and c)".
    static P<3> disjoin(&R::BinaryOr, L::orTerm, {L::orTerm, L::orWord, L::finishedAnd});
    static P<1> finishOr(nullptr, L::finishedOr, {L::orTerm});
    // The comma decides whether a value is the head of a tuple or its last member, so this
    // production must be attached before promoteOr.
    static P<2> makeExtension(nullptr, L::tupleHead, {L::finishedOr, L::commaOperator});
    static P<1> promoteOr(nullptr, L::tupleMember, {L::finishedOr});
    static P<2> makePair(&R::MakePair, L::tupleTerm, {L::tupleHead, L::tupleMember});
    // Tuples are built from the right: in "a, b, c" MakePair first joins b and c, then ExtendTuple
    // adds a in front.
    static P<2> extendTuple(&R::ExtendTuple, L::tupleTerm, {L::tupleHead, L::tupleTerm});
    static P<1> promoteSingleton(nullptr, L::finishedTuple, {L::tupleMember});
    static P<1> finishTuple(nullptr, L::finishedTuple, {L::tupleTerm});
    static P<1> promoteTuple(nullptr, L::collectionTerm, {L::finishedTuple});
    // Semicolons bind more loosely than commas: "a, b; c" collects the tuple "a, b" and the value
    // c.
    static P<3> collect(&R::Collect, L::collectionTerm,
                        {L::collectionTerm, L::semicolonOperator, L::finishedTuple});
    static P<1> promoteCollection(nullptr, L::expressionTerm, {L::collectionTerm});
    // The else branch is a full expression and reaches as far as it can: "if a then b else c; d"
    // has "c; d" as its else branch. To serve as an operand, the conditional must be put in
    // parentheses.
    static P<6> choose(&R::Choose, L::expressionTerm,
                       {L::ifWord, L::expressionTerm, L::thenWord, L::expressionTerm, L::elseWord,
                        L::expressionTerm});
    static P<1> end(&R::FinishExpression, L::endOfText, {L::expressionTerm});
    // The order of these calls sets the priority, not the order of the declarations above. A new
    // production needs both a declaration and a call at the right place. The static initialiser
    // runs the lambda once, so later calls attach nothing again.
    [[maybe_unused]] static const bool attached = [] {
        parentheses.AttachTo(grammar);
        primaryProperty.AttachTo(grammar);
        indexedProperty.AttachTo(grammar);
        computedProperty.AttachTo(grammar);
        plainProperty.AttachTo(grammar);
        filteredProperty.AttachTo(grammar);
        scopedProperty.AttachTo(grammar);
        globalProperty.AttachTo(grammar);
        promoteReference.AttachTo(grammar);
        typeCast.AttachTo(grammar);
        promoteCast.AttachTo(grammar);
        checkExistence.AttachTo(grammar);
        checkNonexistence.AttachTo(grammar);
        unaryNot.AttachTo(grammar);
        unaryMinus.AttachTo(grammar);
        promoteUnary.AttachTo(grammar);
        makeBar.AttachTo(grammar);
        finishBar.AttachTo(grammar);
        promoteBar.AttachTo(grammar);
        productOperation.AttachTo(grammar);
        finishProduct.AttachTo(grammar);
        promoteProduct.AttachTo(grammar);
        add.AttachTo(grammar);
        subtract.AttachTo(grammar);
        finishSum.AttachTo(grammar);
        relate.AttachTo(grammar);
        promoteSum.AttachTo(grammar);
        promoteRelation.AttachTo(grammar);
        conjoin.AttachTo(grammar);
        finishAnd.AttachTo(grammar);
        promoteAnd.AttachTo(grammar);
        disjoin.AttachTo(grammar);
        finishOr.AttachTo(grammar);
        makeExtension.AttachTo(grammar);
        promoteOr.AttachTo(grammar);
        makePair.AttachTo(grammar);
        extendTuple.AttachTo(grammar);
        promoteSingleton.AttachTo(grammar);
        finishTuple.AttachTo(grammar);
        promoteTuple.AttachTo(grammar);
        collect.AttachTo(grammar);
        promoteCollection.AttachTo(grammar);
        choose.AttachTo(grammar);
        end.AttachTo(grammar);
        return true;
    }();
    return grammar;
}

namespace {
// Builds the grammar at program start, before any thread can parse.
[[maybe_unused]] const GuardLanguage::GuardGrammar& builtAtStart = GuardLanguage::TheGrammar();
} // namespace
