// Test support: the parser as it was before the grammar kept a table, walking the chain of
// alternative states for every symbol and keeping state addresses on a piecewise stack. The
// differential tests run it beside Parser on the same input and expect the same actions, the
// same failures at the same calls, and the same outcome.
#pragma once

#include "foundation/core/stacks/Stack.h"
#include "foundation/text/grammar/Grammar.h"
#include "foundation/text/grammar/ParsingFailure.h"

#include <gtest/gtest.h>

#include <unordered_map>
#include <vector>

template <GrammarLanguage L, class RPN>
class WalkingParser {
public:
    using PartOfSpeech = typename L::PartOfSpeech;
    using State = GrammaticState<L, RPN>;

    WalkingParser(const Grammar<L, RPN>& grammar, RPN& semantics)
        : grammar(grammar), semantics(semantics) {}
    WalkingParser(const WalkingParser&) = delete;
    WalkingParser& operator=(const WalkingParser&) = delete;

    void Append(PartOfSpeech symbol) {
        for (;;) {
            TryToExpect(symbol);
            if (stack.IsEmpty() || !stack.Top()->IsFinal()) break;
            Reduce();
        }
        if (accepted) throw ParsingFailure();
        pending = Towards(symbol);
    }

    void Shift() {
        if (!pending) throw ParsingFailure();
        stack.Push(pending);
        pending = nullptr;
        while (!stack.IsEmpty() && stack.Top()->IsFinal())
            Reduce();
    }

    void Flush() {
        while (!accepted) {
            TryToExpect(L::sentenceSymbol);
            if (stack.IsEmpty() || !stack.Top()->IsFinal()) throw ParsingFailure();
            Reduce();
        }
    }

    void Reset() {
        stack.PopAll();
        pending = nullptr;
        accepted = false;
    }

    bool Accepted() const { return accepted; }

private:
    void TryToExpect(PartOfSpeech symbol) {
        if (stack.IsEmpty()) return;
        if (const State* alternative = stack.Top()->AlternateExpecting(symbol))
            stack.Top() = alternative;
    }

    const State* Towards(PartOfSpeech symbol) const {
        const State* target = nullptr;
        if (!stack.IsEmpty() && stack.Top()->Expected() == symbol) {
            target = stack.Top()->Next();
        } else {
            target = grammar.Root(symbol);
        }
        if (!target) throw ParsingFailure();
        return target;
    }

    void Reduce() {
        const Production<L, RPN>& production = stack.Top()->GetProduction();
        stack.Pop(production.SymbolCount());
        if (const auto action = production.GetAction()) (semantics.*action)();
        const PartOfSpeech leftSide = production.LeftSide();
        if (SymbolIndex<L>(leftSide) == sentenceIndex<L>) {
            if (!stack.IsEmpty()) throw ParsingFailure();
            accepted = true;
            return;
        }
        TryToExpect(leftSide);
        stack.Push(Towards(leftSide));
    }

    const Grammar<L, RPN>& grammar;
    RPN& semantics;
    const State* pending = nullptr;
    bool accepted = false;
    Stack<const State*, 100> stack;
};

// Whether the grammar's table makes, for every numbered state and every symbol (those of the
// language, the sentence symbol, one beyond it and -1), the choice the chain walk makes and leads
// where the walking parser's next step goes from there, and whether
// its facts of each state and its roots are those of the linked states. Explains the first
// difference through gtest.
template <GrammarLanguage L, class RPN>
::testing::AssertionResult TableMatchesTheWalk(const Grammar<L, RPN>& grammar) {
    using Symbol = typename L::PartOfSpeech;
    using Number = typename Grammar<L, RPN>::StateNumber;
    using State = GrammaticState<L, RPN>;
    constexpr Number none = Grammar<L, RPN>::noState;
    std::unordered_map<const State*, Number> numbers;
    for (Number n = 0; n < grammar.StateCount(); ++n)
        numbers.emplace(&grammar.StateAt(n), n);
    const auto numberOf = [&](const State* state) -> Number {
        if (!state) return none;
        const auto found = numbers.find(state);
        return found == numbers.end() ? none - 1 : found->second; // none - 1: a state unknown
    };
    std::vector<int> symbols;
    for (int symbol = 0; symbol <= static_cast<int>(sentenceIndex<L>) + 1; ++symbol)
        symbols.push_back(symbol);
    symbols.push_back(-1);
    for (const int value : symbols) {
        const auto symbol = static_cast<Symbol>(value);
        if (grammar.RootNumber(symbol) != numberOf(grammar.Root(symbol)))
            return ::testing::AssertionFailure() << "root of symbol " << value;
    }
    for (Number n = 0; n < grammar.StateCount(); ++n) {
        const State& state = grammar.StateAt(n);
        const auto& facts = grammar.Facts(n);
        const auto& production = state.GetProduction();
        if (facts.production != &production || facts.action != production.GetAction() ||
            facts.symbolCount != production.SymbolCount() ||
            facts.leftSide != production.LeftSide() || facts.expected != state.Expected() ||
            facts.final != state.IsFinal() || facts.next != numberOf(state.Next()))
            return ::testing::AssertionFailure() << "facts of state " << n;
        for (const int value : symbols) {
            const auto symbol = static_cast<Symbol>(value);
            const State* choice = state.AlternateExpecting(symbol);
            if (grammar.Take(n, symbol).choice != numberOf(choice))
                return ::testing::AssertionFailure()
                       << "state " << n << " chooses differently for symbol " << value;
            // Where the walking parser's Towards goes from the chosen state.
            const State* from = choice ? choice : &state;
            const State* target = from->Expected() == symbol ? from->Next() : grammar.Root(symbol);
            if (grammar.Take(n, symbol).target != numberOf(target))
                return ::testing::AssertionFailure()
                       << "state " << n << " leads elsewhere for symbol " << value;
        }
    }
    return ::testing::AssertionSuccess();
}
