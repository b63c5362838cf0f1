// GrammaticState: a point inside a production, after some of its right-hand symbols. It names the
// symbol expected next and the state reached when that symbol is taken; a final state expects
// the sentence symbol and leads nowhere. States at the same point of different productions that
// share a prefix are chained through their alternates, in the order the productions were attached,
// and the grammar walks that chain to choose among them.
#pragma once

#include "foundation/text/grammar/Production.h"

#include <cstdint>

template <GrammarLanguage L, class RPN>
class Grammar;

template <GrammarLanguage L, class RPN, class PartOfSpeech = typename L::PartOfSpeech>
class GrammaticState {
public:
    using ProductionType = Production<L, RPN>;

    // A state that expects `expected` and then goes on to `next`. Throws InvalidProduction when
    // `expected` is the sentence symbol or beyond it.
    GrammaticState(const ProductionType& production, PartOfSpeech expected, GrammaticState& next)
        : expected(expected), next(&next), production(&production) {
        if (SymbolIndex<L>(expected) >= sentenceIndex<L>) throw InvalidProduction();
    }
    // The final state of `production`.
    explicit GrammaticState(const ProductionType& production)
        : expected(L::sentenceSymbol), production(&production) {}
    // Grammars link states by address.
    GrammaticState(const GrammaticState&) = delete;
    GrammaticState& operator=(const GrammaticState&) = delete;

    PartOfSpeech Expected() const { return expected; }
    const GrammaticState* Next() const { return next; }
    const GrammaticState* Alternate() const { return alternate; }
    const ProductionType& GetProduction() const { return *production; }
    bool IsFinal() const { return next == nullptr; }

    // The first state of the chain that starts here (this one included) that is final or expects
    // `symbol`; null when there is none. A final state ends the search even when a later
    // alternative would expect the symbol.
    const GrammaticState* AlternateExpecting(PartOfSpeech symbol) const {
        for (const GrammaticState* state = this; state; state = state->alternate) {
            if (state->IsFinal() || state->expected == symbol) return state;
        }
        return nullptr;
    }

private:
    friend class Grammar<L, RPN>;

    PartOfSpeech expected;
    GrammaticState* next = nullptr;
    GrammaticState* alternate = nullptr;
    const ProductionType* production;
    // The grammar's number for this state once it is attached (see Grammar's table).
    std::uint32_t number = ~std::uint32_t{0};
};
