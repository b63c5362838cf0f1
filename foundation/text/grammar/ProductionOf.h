// ProductionOf<L, RPN, K>: a production of K right-hand symbols together with its K states, built
// from the list of symbols, so that a grammar function declares each production in one line:
//
//     static ProductionOf<L, RPN, 3> add(&RPN::Add, L::sum, {L::sum, L::plus, L::product});
//     add.AttachTo(grammar);
//
// It is the same as declaring the Production and each GrammaticState by hand.
#pragma once

#include "foundation/text/grammar/Grammar.h"
#include "foundation/text/grammar/GrammaticState.h"
#include "foundation/text/grammar/Production.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

template <GrammarLanguage L, class RPN, std::uint16_t K>
class ProductionOf : public Production<L, RPN> {
    static_assert(K >= 1, "a production has at least one symbol");

public:
    using PartOfSpeech = typename L::PartOfSpeech;
    using State = GrammaticState<L, RPN>;
    using Action = typename Production<L, RPN>::Action;

    // Throws InvalidProduction when a symbol is outside the language.
    ProductionOf(Action action, PartOfSpeech leftSide, const std::array<PartOfSpeech, K>& rightSide)
        : ProductionOf(action, leftSide, rightSide, std::make_index_sequence<K>()) {}

    PartOfSpeech FirstSymbol() const { return first; }
    State& FirstState() { return states[0]; }
    void AttachTo(Grammar<L, RPN>& grammar) { grammar.AttachProduction(first, states[0]); }

private:
    template <std::size_t... I>
    ProductionOf(Action action, PartOfSpeech leftSide, const std::array<PartOfSpeech, K>& rightSide,
                 std::index_sequence<I...>)
        : Production<L, RPN>(action, K, leftSide),
          first(rightSide[0]), states{MakeState<I>(rightSide)...} {}

    // State I follows right-hand symbol I: it expects symbol I + 1, or is final after the last.
    template <std::size_t I>
    State MakeState(const std::array<PartOfSpeech, K>& rightSide) {
        if constexpr (I + 1 < K) {
            return State(*this, rightSide[I + 1], states[I + 1]);
        } else {
            return State(*this);
        }
    }

    PartOfSpeech first;
    // A plain array: each state is built pointing at its successor, not yet constructed.
    State states[K];
};
