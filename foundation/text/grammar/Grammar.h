// Grammar: the productions of a language merged into a prefix tree keyed by their first symbol.
// root[s] heads the chain of states that may follow s when s begins a production. Productions are
// attached in priority order: at every point the chain keeps the order of attachment, a new
// production follows the states of an earlier one as long as they expect the same symbols, and a
// production that is a prefix of a longer one must come after it or the longer one is never used.
// A grammar is built once, by one thread, and only read afterwards.
//
// Beside the linked states the grammar keeps the same choices as a table, brought up to date by
// every attachment, so that a parser never walks a chain: every state a parser can meet gets a
// number, and for each state number and symbol the table holds a Transition: the first state of
// the chain from that state on that is final or expects the symbol (what
// GrammaticState::AlternateExpecting finds), and the state that taking the symbol leads to from
// there (the chosen state's next state when it expects the symbol, else the root of the symbol).
//
// From the table the grammar also reckons, on first use after the last attachment, the runs of
// unit reductions that an incoming symbol sets off (see UnitRun), so that a parser lifting a
// value through many levels of one-symbol productions does it in one step. The runs of each
// symbol are reckoned when a parser first meets that symbol.
#pragma once

#include "foundation/text/grammar/GrammaticState.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

template <GrammarLanguage L, class RPN>
class Grammar {
public:
    using PartOfSpeech = typename L::PartOfSpeech;
    using State = GrammaticState<L, RPN>;
    using StateNumber = std::uint32_t;
    static constexpr StateNumber noState = ~StateNumber{0};
    // A row of the table has a column for each symbol below the sentence symbol and one for the
    // sentence symbol itself, which only final states take.
    static constexpr std::size_t columns = sentenceIndex<L> + 1;

    // A cell of the table. `choice` is noState when no state of the chain takes the symbol (the
    // state stays as it is, and `target` is reckoned from it); `target` is noState when nothing
    // can take the symbol there.
    struct Transition {
        StateNumber choice;
        StateNumber target;
    };

    // What a parser needs of a numbered state, its production's parts copied in so that a
    // reduction reads one place.
    struct StateFacts {
        const Production<L, RPN>* production;
        typename Production<L, RPN>::Action action;
        std::uint16_t symbolCount;
        PartOfSpeech leftSide;
        PartOfSpeech expected;
        StateNumber next; // noState for a final state
        bool final;
    };

    // What happens when a symbol arrives at a state on top of a parser's stack, as long as the
    // state below (if any) takes none of the run's left-hand symbols (the choice there is then
    // empty and each left-hand symbol leads to its root): the top becomes the symbol's choice;
    // while that is the final state of a one-symbol production that does not make the sentence,
    // its action runs and the top becomes the root of its left-hand symbol, whose choice for the
    // incoming symbol is taken in turn. The run ends in one of three ways.
    enum class RunEnd : std::uint8_t {
        expects, // `top` is not final; taking the symbol leads to `target` (noState: nothing)
        reduces, // `top` is a final state to reduce as usual, then look again
        fails,   // a left-hand symbol has no root: the parse fails after the actions
        unknown, // the run never ends (unit productions in a cycle): walk it step by step
    };
    struct UnitRun {
        StateNumber top;
        StateNumber target;
        // The first step alone: the symbol's choice at the state, and the left-hand symbol of
        // its production when that is a unit reduction the run goes on from.
        StateNumber choice;
        std::uint8_t choiceLeftSide;
        // The actions to run, in order: actions[firstAction, firstAction + actionCount).
        std::uint32_t firstAction;
        std::uint16_t actionCount;
        RunEnd end;
        // Bit k: the run takes symbol k as a left-hand symbol.
        std::uint64_t leftSides;
        // The unit reductions of the run one by one, for a state below that takes one of their
        // left-hand symbols: steps[firstStep, firstStep + stepCount) of its column.
        std::uint32_t firstStep;
        std::uint32_t stepCount;
    };
    // One unit reduction of a run: the final state it reduces, its production's left-hand
    // symbol and action.
    struct RunStep {
        StateNumber choice;
        std::uint8_t leftSide;
        typename Production<L, RPN>::Action action;
    };
    // Unit runs need a bit for each symbol below the sentence symbol.
    static constexpr bool hasUnitRuns = sentenceIndex<L> <= 64;
    // The runs that one symbol (a column of the table) sets off, by state.
    struct ColumnRuns {
        std::vector<UnitRun> runs;
        std::vector<typename Production<L, RPN>::Action> actions;
        std::vector<RunStep> steps;

        const UnitRun& Of(StateNumber state) const { return runs[state]; }
    };
    struct UnitRuns {
        std::vector<std::uint64_t>
            takes; // by state: bit k when the state's choice for k is not empty

        // Each column's runs, reckoned when a parser first meets its symbol (RunsOf): a parse
        // meets few of the symbols, and the columns do not depend on each other.
        mutable std::array<std::unique_ptr<ColumnRuns>, columns> reckoned;
        mutable std::array<std::atomic<const ColumnRuns*>, columns> ready{};
    };

    Grammar() { rootNumbers.fill(noState); }
    Grammar(const Grammar&) = delete;
    Grammar& operator=(const Grammar&) = delete;

    // Merges a production given its first symbol and its first state (the state after that
    // symbol). Throws InvalidProduction when `first` is not a symbol that can begin a production,
    // and DuplicateProduction, leaving the grammar as it was, when a production with the same
    // right-hand side is already attached.
    void AttachProduction(PartOfSpeech first, State& firstState) {
        ForgetUnitRuns();
        const std::size_t index = SymbolIndex<L>(first);
        if (index >= sentenceIndex<L>) throw InvalidProduction();
        if (!roots[index]) {
            Reserve(firstState);
            rootNumbers[index] = Number(firstState);
            roots[index] = &firstState;
            for (StateNumber row = 0; row < states.size(); ++row)
                Refresh(row, index);
            return;
        }
        State* chainHead = roots[index];
        State* current = chainHead;
        State* node = &firstState;
        for (;;) {
            if (current->expected == node->expected) {
                // Both final: the right-hand sides are equal.
                if (current->IsFinal()) throw DuplicateProduction();
                current = current->next;
                chainHead = current;
                node = node->next;
            } else if (current->alternate) {
                current = current->alternate;
            } else {
                Reserve(*node);
                const StateNumber added = Number(*node);
                current->alternate = node;
                for (const State* state = chainHead; state != node; state = state->alternate)
                    Offer(state->number, *node, added);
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

    // The table's side. The number of Root(symbol), or noState.
    StateNumber RootNumber(PartOfSpeech symbol) const {
        const std::size_t index = SymbolIndex<L>(symbol);
        return index < sentenceIndex<L> ? rootNumbers[index] : noState;
    }
    // What the walk from state `state` chooses for `symbol`, and where taking the symbol leads
    // from there. Any symbol at or beyond the sentence symbol is one that only a final state
    // takes and that leads nowhere.
    const Transition& Take(StateNumber state, PartOfSpeech symbol) const {
        const std::size_t index = SymbolIndex<L>(symbol);
        return table[state * columns + (index < columns ? index : sentenceIndex<L>)];
    }
    // Take(state, symbol).choice.
    StateNumber Expecting(StateNumber state, PartOfSpeech symbol) const {
        return Take(state, symbol).choice;
    }
    const StateFacts& Facts(StateNumber state) const { return facts[state]; }
    std::size_t StateCount() const { return states.size(); }
    const State& StateAt(StateNumber state) const { return *states[state]; }

    // The unit runs of the grammar as it now is, reckoned on first use; null when the grammar
    // has no unit runs (too many symbols). Safe to call from many threads once the grammar is
    // built; attaching a production afterwards drops them.
    const UnitRuns* Runs() const {
        if constexpr (!hasUnitRuns) {
            return nullptr;
        } else {
            if (const UnitRuns* ready = readyRuns.load(std::memory_order_acquire)) [[likely]]
                return ready;
            return ReckonRunsOnce();
        }
    }

    // The runs that the symbol of table column `column` sets off, in the unit runs `runs` of
    // this grammar (from Runs()); reckoned on first use, as safe to call from many threads.
    const ColumnRuns& RunsOf(const UnitRuns& runs, std::size_t column) const {
        if (const ColumnRuns* ready = runs.ready[column].load(std::memory_order_acquire)) [[likely]]
            return *ready;
        return ReckonColumnRunsOnce(runs, column);
    }

private:
    // Makes room for the states from `first` on along their successors, so that numbering them
    // cannot fail half-way (a failure here leaves the grammar as it was).
    void Reserve(const State& first) {
        std::size_t added = 0;
        for (const State* state = &first; state; state = state->next)
            ++added;
        const std::size_t count = states.size() + added;
        if (count <= states.capacity()) return;
        const std::size_t room = std::max(count, 2 * states.capacity());
        table.reserve(room * columns);
        facts.reserve(room);
        states.reserve(room);
    }

    // Numbers the states of a newly attached production from `first` on along their successors,
    // each one above the one before; returns the number of `first`. Each is alone in its chain,
    // so it takes exactly the symbol it expects, or every symbol when final. Reserve() has made
    // room for them.
    StateNumber Number(State& first) {
        const auto firstNumber = static_cast<StateNumber>(states.size());
        for (State* state = &first; state; state = state->next) {
            const auto number = static_cast<StateNumber>(states.size());
            state->number = number;
            states.push_back(state);
            const Production<L, RPN>& production = *state->production;
            facts.push_back({&production, production.GetAction(), production.SymbolCount(),
                             production.LeftSide(), state->expected,
                             state->next ? number + 1 : noState, state->IsFinal()});
            table.resize(table.size() + columns, Transition{noState, noState});
            Offer(number, *state, number);
        }
        // Every cell of the new rows, the ones that took nothing too.
        for (StateNumber row = firstNumber; row < states.size(); ++row)
            for (std::size_t symbol = 0; symbol < columns; ++symbol)
                Refresh(row, symbol);
        return firstNumber;
    }

    // `candidate` (numbered `number`) now ends the chain from state `row` on: it becomes the
    // choice for every symbol that nothing before it in the chain takes and that it takes.
    void Offer(StateNumber row, const State& candidate, StateNumber number) {
        if (candidate.IsFinal()) {
            for (std::size_t symbol = 0; symbol < columns; ++symbol)
                OfferSymbol(row, symbol, number);
            return;
        }
        OfferSymbol(row, SymbolIndex<L>(candidate.expected), number);
    }
    void OfferSymbol(StateNumber row, std::size_t symbol, StateNumber number) {
        Transition& cell = table[row * columns + symbol];
        if (cell.choice != noState) return;
        cell.choice = number;
        Refresh(row, symbol);
    }

    // Reckons the target of a cell from its choice (or its own state), once the states involved
    // have their facts.
    void Refresh(StateNumber row, std::size_t symbol) {
        Transition& cell = table[row * columns + symbol];
        if (symbol >= sentenceIndex<L>) {
            cell.target = noState;
            return;
        }
        const StateFacts& chosen = facts[cell.choice != noState ? cell.choice : row];
        cell.target = SymbolIndex<L>(chosen.expected) == symbol ? chosen.next : rootNumbers[symbol];
    }

    // The slow paths of Runs() and RunsOf(): reckon under the lock, once.
    [[gnu::noinline]] const UnitRuns* ReckonRunsOnce() const {
        const std::lock_guard<std::mutex> lock(runsGuard);
        if (!unitRuns) unitRuns = ReckonUnitRuns();
        readyRuns.store(unitRuns.get(), std::memory_order_release);
        return unitRuns.get();
    }
    [[gnu::noinline]] const ColumnRuns& ReckonColumnRunsOnce(const UnitRuns& runs,
                                                             std::size_t column) const {
        const std::lock_guard<std::mutex> lock(runsGuard);
        std::unique_ptr<ColumnRuns>& reckoned = runs.reckoned[column];
        if (!reckoned) reckoned = ReckonColumnRuns(column);
        runs.ready[column].store(reckoned.get(), std::memory_order_release);
        return *reckoned;
    }

    void ForgetUnitRuns() {
        readyRuns.store(nullptr, std::memory_order_relaxed);
        unitRuns.reset();
    }

    std::unique_ptr<UnitRuns> ReckonUnitRuns() const {
        auto made = std::make_unique<UnitRuns>();
        const std::size_t count = states.size();
        made->takes.assign(count, 0);
        for (StateNumber state = 0; state < count; ++state)
            for (std::size_t symbol = 0; symbol < sentenceIndex<L>; ++symbol)
                if (table[state * columns + symbol].choice != noState)
                    made->takes[state] |= std::uint64_t{1} << symbol;
        return made;
    }

    std::unique_ptr<ColumnRuns> ReckonColumnRuns(std::size_t symbol) const {
        auto made = std::make_unique<ColumnRuns>();
        const std::size_t count = states.size();
        made->runs.resize(count);
        // 0: not reckoned, 1: being reckoned (met again: a cycle), 2: done.
        std::vector<std::uint8_t> progress(count, 0);
        std::vector<StateNumber> path;
        for (StateNumber state = 0; state < count; ++state) {
            // A run goes through the roots of its left-hand symbols: follow them, giving each
            // state its own step, then complete the runs on the way back.
            path.clear();
            StateNumber at = state;
            bool ended = false; // the last state of the path ends the run by itself
            while (progress[at] == 0) {
                progress[at] = 1;
                path.push_back(at);
                const Transition& step = table[at * columns + symbol];
                const StateNumber choice = step.choice != noState ? step.choice : at;
                const StateFacts& chosen = facts[choice];
                UnitRun& run = made->runs[at];
                run = UnitRun{choice, step.target, choice, 0, 0, 0, RunEnd::expects, 0, 0, 0};
                ended = true;
                if (!chosen.final) break;
                run.end = RunEnd::reduces;
                const std::size_t left = SymbolIndex<L>(chosen.leftSide);
                if (chosen.symbolCount != 1 || left >= sentenceIndex<L>) break;
                run.leftSides = std::uint64_t{1} << left;
                run.choiceLeftSide = static_cast<std::uint8_t>(left);
                if (rootNumbers[left] == noState) {
                    run.end = RunEnd::fails;
                    AppendActions(*made, run, chosen.action, nullptr);
                    break;
                }
                ended = false;
                at = rootNumbers[left];
            }
            // Unless the path ended by itself, its last state goes on to `at`: a state on the
            // path (a cycle) or one whose run is done.
            const bool cycle = !ended && progress[at] == 1;
            for (std::size_t i = path.size(); i-- > 0;) {
                UnitRun& run = made->runs[path[i]];
                progress[path[i]] = 2;
                if (ended && i + 1 == path.size()) continue;
                const UnitRun& rest = made->runs[i + 1 < path.size() ? path[i + 1] : at];
                if (cycle || rest.end == RunEnd::unknown) {
                    run.end = RunEnd::unknown;
                    continue;
                }
                const auto action = facts[run.choice].action;
                run = UnitRun{rest.top,   rest.target,
                              run.choice, run.choiceLeftSide,
                              0,          0,
                              rest.end,   run.leftSides | rest.leftSides,
                              0,          0};
                AppendActions(*made, run, action, &rest);
            }
        }
        for (StateNumber state = 0; state < count; ++state)
            ListSteps(*made, made->runs[state]);
        return made;
    }

    // Lists the unit reductions of `run` in order: each one's step, then those of the run from
    // the root of its left-hand symbol, up to the first step that is no unit reduction (or whose
    // left-hand symbol has no root). A run that never ends is walked otherwise and gets none.
    void ListSteps(ColumnRuns& made, UnitRun& run) const {
        if (run.end == RunEnd::unknown || run.leftSides == 0) return;
        run.firstStep = static_cast<std::uint32_t>(made.steps.size());
        for (const UnitRun* at = &run;;) {
            made.steps.push_back({at->choice, at->choiceLeftSide, facts[at->choice].action});
            const StateNumber root = rootNumbers[at->choiceLeftSide];
            if (root == noState) break;
            at = &made.runs[root];
            if (at->leftSides == 0) break;
        }
        run.stepCount = static_cast<std::uint32_t>(made.steps.size() - run.firstStep);
    }

    // Gives `run` the actions `first` (when not null) and then those of `rest` (when given).
    static void AppendActions(ColumnRuns& made, UnitRun& run,
                              typename Production<L, RPN>::Action first, const UnitRun* rest) {
        if (!first && rest) {
            // The same actions as the rest: share its list.
            run.firstAction = rest->firstAction;
            run.actionCount = rest->actionCount;
            return;
        }
        run.firstAction = static_cast<std::uint32_t>(made.actions.size());
        if (first) made.actions.push_back(first);
        if (rest)
            for (std::uint32_t i = 0; i < rest->actionCount; ++i)
                made.actions.push_back(made.actions[rest->firstAction + i]);
        run.actionCount = static_cast<std::uint16_t>(made.actions.size() - run.firstAction);
    }

    std::array<State*, sentenceIndex<L>> roots{};
    std::array<StateNumber, sentenceIndex<L>> rootNumbers;
    std::vector<const State*> states;
    std::vector<StateFacts> facts;
    std::vector<Transition> table;
    mutable std::mutex runsGuard;
    mutable std::unique_ptr<UnitRuns> unitRuns;
    mutable std::atomic<const UnitRuns*> readyRuns{nullptr};
};
