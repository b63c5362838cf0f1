// The building blocks of a language's grammar. A language L declares its symbols as the
// enumeration L::PartOfSpeech, terminals and non-terminals numbered from 0, and names its
// sentence symbol L::sentenceSymbol; that symbol's value N is the number of symbols below it
// (N = count of the others, gaps allowed) and no production starts with it or has it on its
// right-hand side. A Production<L, RPN> gives the left-hand symbol, the number of right-hand
// symbols and the semantic action, a member of the semantics interface RPN called when the
// production is reduced. Its GrammaticStates are the points after each right-hand symbol: a
// state after symbol k expects symbol k + 1 and leads to the next state; the state after the
// last symbol is final.
#pragma once

#include "foundation/text/grammar/GrammarErrors.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

template <class L>
concept GrammarLanguage = requires {
    typename L::PartOfSpeech;
    requires std::is_enum_v<typename L::PartOfSpeech>;
    { L::sentenceSymbol } -> std::convertible_to<typename L::PartOfSpeech>;
};

// The index of a symbol.
template <GrammarLanguage L>
constexpr std::size_t SymbolIndex(typename L::PartOfSpeech symbol) {
    return static_cast<std::size_t>(symbol);
}
// N, the index of the sentence symbol: symbols below it may start or continue productions.
template <GrammarLanguage L>
inline constexpr std::size_t sentenceIndex = SymbolIndex<L>(L::sentenceSymbol);

template <GrammarLanguage L, class RPN>
class Production {
public:
    using PartOfSpeech = typename L::PartOfSpeech;
    // A semantic action: an operation of the semantics object without arguments or result.
    using Action = void (RPN::*)();

    // `action` may be null (the production only renames its symbols). Throws InvalidProduction
    // for a count of 0 or a left-hand symbol beyond the sentence symbol.
    Production(Action action, std::uint16_t symbolCount, PartOfSpeech leftSide)
        : action(action), count(symbolCount), leftSide(leftSide) {
        if (count == 0 || SymbolIndex<L>(leftSide) > sentenceIndex<L>) throw InvalidProduction();
    }
    // States point at their production, so it never moves.
    Production(const Production&) = delete;
    Production& operator=(const Production&) = delete;

    Action GetAction() const { return action; }
    std::uint16_t SymbolCount() const { return count; }
    PartOfSpeech LeftSide() const { return leftSide; }

private:
    Action action;
    std::uint16_t count;
    PartOfSpeech leftSide;
};
