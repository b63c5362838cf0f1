// Grammar: the productions of a language merged into a prefix tree keyed by their first symbol.
// root[s] heads the chain of states that may follow s when s begins a production. Productions are
// attached in priority order: at every point the chain keeps the order of attachment, a new
// production follows the states of an earlier one as long as they expect the same symbols, and a
// production that is a prefix of a longer one must come after it or the longer one is never used.
// A grammar is built once, by one thread, and only read afterwards.
#pragma once

#include "foundation/text/grammar/GrammaticState.h"

#include <array>

template <GrammarLanguage L, class RPN>
class Grammar {
public:
    using PartOfSpeech = typename L::PartOfSpeech;
    using State = GrammaticState<L, RPN>;

    Grammar() = default;
    Grammar(const Grammar&) = delete;
    Grammar& operator=(const Grammar&) = delete;

    // Merges a production given its first symbol and its first state (the state after that
    // symbol). Throws InvalidProduction when `first` is not a symbol that can begin a production,
    // and DuplicateProduction, leaving the grammar as it was, when a production with the same
    // right-hand side is already attached.
    void AttachProduction(PartOfSpeech first, State& firstState) {
        const std::size_t index = SymbolIndex<L>(first);
        if (index >= sentenceIndex<L>) throw InvalidProduction();
        if (!roots[index]) {
            roots[index] = &firstState;
            return;
        }
        State* current = roots[index];
        State* node = &firstState;
        for (;;) {
            if (current->expected == node->expected) {
                // Both final: the right-hand sides are equal.
                if (current->IsFinal()) throw DuplicateProduction();
                current = current->next;
                node = node->next;
            } else if (current->alternate) {
                current = current->alternate;
            } else {
                current->alternate = node;
                return;
            }
        }
    }

    // The chain of states after `symbol` as the first symbol of a production; null when no
    // production starts with it, or when `symbol` is not below the sentence symbol.
    const State* Root(PartOfSpeech symbol) const {
        const std::size_t index = SymbolIndex<L>(symbol);
        return index < sentenceIndex<L> ? roots[index] : nullptr;
    }

private:
    std::array<State*, sentenceIndex<L>> roots{};
};
