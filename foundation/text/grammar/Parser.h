// Parser<L, RPN>: a shift-reduce parser over a Grammar<L, RPN>. It keeps a stack of states, one
// per symbol read, the top telling what the innermost open production expects. A production is
// reduced as soon as its final state is on top and no earlier alternative expects the incoming
// symbol; its action runs on the semantics object, which holds the values in reverse-Polish order
// (each token's value is pushed when the token is shifted, each action pops its operands and
// pushes its result). Ambiguities are settled by the order of attachment.
//
// The choices among alternatives come from the grammar's table, one look-up per state and
// symbol, and the stack holds state numbers in one flat run.
//
// A front end calls, for every token, Append(symbol), then hands the token's value (if any) to
// the semantics object, then Shift(); at the end of the input, Flush(). Append may run actions on
// the values pushed before, so the new value must come after it.
//
// Every failure is a ParsingFailure; after one, the parser and the semantics object are of no
// further use until they are reset. The stack holds 100 states inside the parser and grows on
// the heap beyond that, so nesting is limited only by memory.
#pragma once

#include "foundation/core/stacks/FlatStack.h"
#include "foundation/text/grammar/Grammar.h"
#include "foundation/text/grammar/ParsingFailure.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

template <GrammarLanguage L, class RPN>
class Parser {
public:
    using PartOfSpeech = typename L::PartOfSpeech;
    using State = GrammaticState<L, RPN>;

    // Both must outlive the parser.
    Parser(const Grammar<L, RPN>& grammar, RPN& semantics)
        : grammar(grammar), semantics(semantics) {}
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Announces the next input symbol: performs the reductions it makes due and prepares its
    // shift. Throws ParsingFailure when a sentence was already complete or nothing can take the
    // symbol.
    void Append(PartOfSpeech symbol) {
        const std::size_t column = std::min(SymbolIndex<L>(symbol), sentenceIndex<L>);
        const ColumnView view = ViewOf(column);
        StateNumber target;
        for (;;) {
            if (stack.IsEmpty()) {
                target = grammar.RootNumber(symbol);
                break;
            }
            if (Advance(symbol, view, target)) break;
            if (accepted) throw ParsingFailure();
        }
        if (accepted || target == noState) throw ParsingFailure();
        pending = target;
    }

    // Pushes the symbol announced by Append and performs the reductions that become due. Throws
    // ParsingFailure when no symbol was announced.
    void Shift() {
        if (pending == noState) throw ParsingFailure();
        stack.Push(pending);
        pending = noState;
        while (!stack.IsEmpty() && Top().final)
            Reduce();
    }

    // The input has ended: reduces up to the sentence. Throws ParsingFailure when the input is
    // empty or stops inside a production.
    void Flush() {
        const ColumnView view = ViewOf(sentenceIndex<L>);
        while (!accepted) {
            if (stack.IsEmpty()) throw ParsingFailure();
            StateNumber target;
            if (Advance(L::sentenceSymbol, view, target)) throw ParsingFailure();
        }
    }

    // Ready for a new input: empty stack, nothing pending, no sentence.
    void Reset() {
        stack.PopAll();
        pending = noState;
        accepted = false;
    }

    // Whether a whole sentence has been reduced.
    bool Accepted() const { return accepted; }

private:
    using StateNumber = typename Grammar<L, RPN>::StateNumber;
    using Transition = typename Grammar<L, RPN>::Transition;
    using RunEnd = typename Grammar<L, RPN>::RunEnd;
    static constexpr StateNumber noState = Grammar<L, RPN>::noState;

    const typename Grammar<L, RPN>::StateFacts& Top() const { return grammar.Facts(stack.Top()); }

    // The unit runs that one incoming symbol sets off, looked up once for all the steps that the
    // symbol makes; both null when the grammar has none.
    struct ColumnView {
        const typename Grammar<L, RPN>::UnitRuns* runs;
        const typename Grammar<L, RPN>::ColumnRuns* inColumn;
    };
    ColumnView ViewOf(std::size_t column) const {
        const auto* runs = grammar.Runs();
        return {runs, runs ? &grammar.RunsOf(*runs, column) : nullptr};
    }

    // Reacts to `symbol` (whose runs `view` holds) arriving at the top of a non-empty stack:
    // performs the unit reductions it sets off; then either the new top takes the symbol or takes
    // nothing (returns true, with `target` where taking the symbol leads, noState for nowhere), or
    // the top is final and is reduced as usual (returns false: look again). Inlined into both
    // callers: Append runs it for every token.
    [[gnu::always_inline]] bool Advance(PartOfSpeech symbol, const ColumnView& view,
                                        StateNumber& target) {
        if (const auto* runs = view.runs) {
            // The unit reductions in one step when the state below takes none of their left-hand
            // symbols; otherwise up to the one it takes, which is reduced as usual.
            const auto& inColumn = *view.inColumn;
            const auto& run = inColumn.Of(stack.Top());
            if (run.end != RunEnd::unknown) {
                const std::uint64_t below = stack.Count() == 1 ? 0 : runs->takes[stack.Below(1)];
                if ((run.leftSides & below) == 0) {
                    for (std::uint32_t i = 0; i < run.actionCount; ++i)
                        (semantics.*(inColumn.actions[run.firstAction + i]))();
                    if (run.end == RunEnd::fails) throw ParsingFailure();
                    stack.Top() = run.top;
                    if (run.end == RunEnd::expects) {
                        target = run.target;
                        return true;
                    }
                } else {
                    // The state below takes some step's left-hand symbol, so the walk stops at
                    // a step.
                    const auto* step = &inColumn.steps[run.firstStep];
                    while ((below >> step->leftSide & 1) == 0) {
                        if (step->action) (semantics.*(step->action))();
                        ++step;
                    }
                    stack.Top() = step->choice;
                }
                Reduce();
                return false;
            }
        }
        const Transition& step = TryToExpect(symbol);
        if (!Top().final) {
            target = step.target;
            return true;
        }
        Reduce();
        return false;
    }

    // Replaces the top state by the first alternative at its point that is final or expects
    // `symbol`, when there is one; the stack must not be empty. Returns the table's cell, whose
    // target is where taking `symbol` leads from the new top.
    const Transition& TryToExpect(PartOfSpeech symbol) {
        const Transition& step = grammar.Take(stack.Top(), symbol);
        if (step.choice != noState) stack.Top() = step.choice;
        return step;
    }

    // Reduces the production whose final state is on top, then takes its left-hand symbol as if
    // it had been read. The left-hand symbol's state takes the place of the production's first
    // symbol, so the stack is cut by one entry less than the production's length and its new top
    // is overwritten: a unit production only rewrites the top.
    void Reduce() {
        const auto& production = Top();
        const std::size_t count = production.symbolCount;
        const PartOfSpeech leftSide = production.leftSide;
        if (const auto action = production.action) (semantics.*action)();
        if (SymbolIndex<L>(leftSide) == sentenceIndex<L>) {
            stack.Pop(count);
            if (!stack.IsEmpty()) throw ParsingFailure();
            accepted = true;
            return;
        }
        // The left-hand symbol is taken as if it had been read: the next state of the open
        // production when it expects the symbol, otherwise the start of a new production.
        StateNumber target;
        if (stack.Count() <= count) {
            target = grammar.RootNumber(leftSide);
            stack.Pop(stack.Count() - 1);
        } else {
            StateNumber& below = stack.Below(count);
            const Transition& step = grammar.Take(below, leftSide);
            if (step.choice != noState) below = step.choice;
            target = step.target;
            stack.Pop(count - 1);
        }
        if (target == noState) throw ParsingFailure();
        stack.Top() = target;
    }

    const Grammar<L, RPN>& grammar;
    RPN& semantics;
    StateNumber pending = noState;
    bool accepted = false;
    FlatStack<StateNumber, 100> stack;
};
