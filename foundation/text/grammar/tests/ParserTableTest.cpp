// The grammar's table against the walk along chains of alternative states that it replaces:
// the same choice for every state and symbol, and the same actions, failures and outcomes when
// both parsers read the same random symbol sequences, on the arithmetic language and on random
// grammars with long chains of alternatives.
#include "foundation/text/grammar/tests/ArithmeticLanguage.h"
#include "foundation/text/grammar/tests/WalkingParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes the name of every action the parser runs.
class ActionLog : public ArithmeticRPN {
public:
    void Reset() override { log.clear(); }
    void PushNumber(double) override { log += "n "; }
    void Add() override { log += "+ "; }
    void Subtract() override { log += "- "; }
    void Multiply() override { log += "* "; }
    void Divide() override { log += "/ "; }
    void Power() override { log += "^ "; }
    void Negate() override { log += "neg "; }
    void Finish() override { log += "= "; }

    std::string log;
};

// Feeds `symbols` (then the end) to `parser`, pushing a value after each Append as a front end
// would, and returns what happened: the actions, then the call that failed, or whether the
// sentence was accepted.
template <class P, class Log>
std::string Outcome(P& parser, Log& semantics, const std::vector<int>& symbols) {
    using Symbol = typename P::PartOfSpeech;
    parser.Reset();
    semantics.Reset();
    std::size_t step = 0;
    std::string stage = "append";
    try {
        for (; step < symbols.size(); ++step) {
            stage = "append";
            parser.Append(static_cast<Symbol>(symbols[step]));
            semantics.PushNumber(0);
            stage = "shift";
            parser.Shift();
        }
        stage = "flush";
        parser.Flush();
    } catch (const ParsingFailure&) {
        return semantics.log + "| fails at " + stage + " " + std::to_string(step);
    }
    return semantics.log + (parser.Accepted() ? "| accepted" : "| not accepted");
}

// Random symbols, mostly of the language, sometimes the sentence symbol, one beyond it, or -1.
std::vector<int> RandomSymbols(std::mt19937& random, int sentence, int longest) {
    std::vector<int> symbols(random() % (longest + 1));
    for (int& symbol : symbols) {
        const unsigned pick = random() % 20;
        symbol = pick == 0   ? sentence
                 : pick == 1 ? sentence + 1
                 : pick == 2 ? -1
                             : static_cast<int>(random() % sentence);
    }
    return symbols;
}

TEST(ParserTable, ArithmeticTableChoosesWhatTheWalkChooses) {
    EXPECT_TRUE(TableMatchesTheWalk(ArithmeticGrammar()));
}

TEST(ParserTable, ArithmeticParsersAgreeOnRandomSymbolSequences) {
    ActionLog tableLog;
    ActionLog walkLog;
    Parser<Arithmetic, ArithmeticRPN> table(ArithmeticGrammar(), tableLog);
    WalkingParser<Arithmetic, ArithmeticRPN> walk(ArithmeticGrammar(), walkLog);
    std::mt19937 random(2911);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        // Terminals mostly, so that sentences of some length parse.
        std::vector<int> symbols = RandomSymbols(random, Arithmetic::sentence, 12);
        for (int& symbol : symbols)
            if (random() % 3) symbol = static_cast<int>(random() % 8);
        const std::string expected = Outcome(walk, walkLog, symbols);
        ASSERT_EQ((Outcome(table, tableLog, symbols)), expected) << "round " << round;
        accepted += expected.ends_with("accepted") && !expected.ends_with("not accepted");
    }
    EXPECT_GT(accepted, 100);
}

// A language of 5 terminals (0-4), 4 non-terminals (5-8) and the sentence (9).
struct Random {
    enum PartOfSpeech : int { sentence = 9 };
    static constexpr PartOfSpeech sentenceSymbol = sentence;
};

class RandomLog {
public:
    void Reset() { log.clear(); }
    void PushNumber(double) {}
    template <int K>
    void Action() {
        log += std::to_string(K) + " ";
    }
    std::string log;
};

using RandomGrammar = Grammar<Random, RandomLog>;
using RandomState = GrammaticState<Random, RandomLog>;

// A production of random symbols with its states, owned together so that nothing moves.
struct RandomProduction {
    std::unique_ptr<Production<Random, RandomLog>> production;
    std::vector<std::unique_ptr<RandomState>> states;
    Random::PartOfSpeech first;
};

RandomProduction MakeProduction(std::mt19937& random) {
    static constexpr Production<Random, RandomLog>::Action actions[] = {
        nullptr, &RandomLog::Action<1>, &RandomLog::Action<2>, &RandomLog::Action<3>,
        &RandomLog::Action<4>};
    // Short productions sharing few symbols give long chains of alternatives.
    const auto count = static_cast<std::uint16_t>(1 + random() % 4);
    std::vector<Random::PartOfSpeech> right(count);
    for (auto& symbol : right)
        symbol = static_cast<Random::PartOfSpeech>(random() % 9);
    auto left = static_cast<Random::PartOfSpeech>(random() % 6 == 0 ? 9 : 5 + random() % 4);
    // A unit production makes a symbol of higher number, so that no chain of them comes back to
    // where it began and reduces for ever.
    if (count == 1 && left <= right[0]) left = Random::sentence;
    RandomProduction made;
    made.production =
        std::make_unique<Production<Random, RandomLog>>(actions[random() % 5], count, left);
    made.states.resize(count);
    made.states[count - 1] = std::make_unique<RandomState>(*made.production);
    for (int i = count - 2; i >= 0; --i)
        made.states[i] =
            std::make_unique<RandomState>(*made.production, right[i + 1], *made.states[i + 1]);
    made.first = right[0];
    return made;
}

TEST(ParserTable, RandomGrammarsParseRandomSequencesAsTheWalkDoes) {
    std::mt19937 random(29);
    int accepted = 0;
    for (int grammarRound = 0; grammarRound < 300; ++grammarRound) {
        RandomGrammar grammar;
        std::vector<RandomProduction> productions;
        const int count = 3 + static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            productions.push_back(MakeProduction(random));
            try {
                grammar.AttachProduction(productions.back().first, *productions.back().states[0]);
            } catch (const DuplicateProduction&) {
                // Refused and left out: the table must not have changed either.
            }
            ASSERT_TRUE(TableMatchesTheWalk(grammar)) << "grammar " << grammarRound;
        }
        RandomLog tableLog;
        RandomLog walkLog;
        Parser<Random, RandomLog> table(grammar, tableLog);
        WalkingParser<Random, RandomLog> walk(grammar, walkLog);
        for (int round = 0; round < 200; ++round) {
            const std::vector<int> symbols = RandomSymbols(random, Random::sentence, 10);
            const std::string expected = Outcome(walk, walkLog, symbols);
            ASSERT_EQ((Outcome(table, tableLog, symbols)), expected)
                << "grammar " << grammarRound << ", round " << round;
            accepted += expected.ends_with("| accepted");
        }
    }
    EXPECT_GT(accepted, 100);
}

// Parsing between attachments: the runs of unit reductions reckoned for the grammar as it was
// must give way to those of the grammar as it is.
TEST(ParserTable, ParsersFollowProductionsAttachedAfterAParse) {
    std::mt19937 random(31);
    for (int grammarRound = 0; grammarRound < 60; ++grammarRound) {
        RandomGrammar grammar;
        std::vector<RandomProduction> productions;
        RandomLog tableLog;
        RandomLog walkLog;
        Parser<Random, RandomLog> table(grammar, tableLog);
        WalkingParser<Random, RandomLog> walk(grammar, walkLog);
        const int count = 3 + static_cast<int>(random() % 20);
        for (int i = 0; i < count; ++i) {
            productions.push_back(MakeProduction(random));
            try {
                grammar.AttachProduction(productions.back().first, *productions.back().states[0]);
            } catch (const DuplicateProduction&) {
            }
            for (int round = 0; round < 20; ++round) {
                const std::vector<int> symbols = RandomSymbols(random, Random::sentence, 10);
                const std::string expected = Outcome(walk, walkLog, symbols);
                ASSERT_EQ((Outcome(table, tableLog, symbols)), expected)
                    << "grammar " << grammarRound << ", production " << i << ", round " << round;
            }
        }
    }
}

// Attaches `count` random productions to `grammar` (the duplicates it refuses are kept out),
// keeping them in `productions`.
void AttachRandomProductions(RandomGrammar& grammar, std::vector<RandomProduction>& productions,
                             std::mt19937& random, int count) {
    for (int i = 0; i < count; ++i) {
        productions.push_back(MakeProduction(random));
        try {
            grammar.AttachProduction(productions.back().first, *productions.back().states[0]);
        } catch (const DuplicateProduction&) {
        }
    }
}

// The runs of unit reductions are reckoned for the symbols that parsers are given (and for the
// sentence symbol that ends every input), and only for those: the runs a parse reads give what
// the walk gives, whatever was reckoned before.
TEST(ParserTable, RunsAreReckonedForTheSymbolsParsersMeet) {
    std::mt19937 random(41);
    RandomGrammar grammar;
    std::vector<RandomProduction> productions;
    AttachRandomProductions(grammar, productions, random, 30);
    RandomLog tableLog;
    RandomLog walkLog;
    Parser<Random, RandomLog> table(grammar, tableLog);
    WalkingParser<Random, RandomLog> walk(grammar, walkLog);
    std::vector<bool> given(RandomGrammar::columns, false);
    given[Random::sentence] = true;
    for (const std::vector<int>& symbols :
         {std::vector<int>{0, 0, 0, 0}, std::vector<int>{3, 0, 3}, std::vector<int>{7, 3, 7, 0}}) {
        for (int symbol : symbols)
            given[symbol] = true;
        EXPECT_EQ(Outcome(table, tableLog, symbols), Outcome(walk, walkLog, symbols));
        const auto* runs = grammar.Runs();
        ASSERT_NE(runs, nullptr);
        std::size_t reckoned = 0;
        for (std::size_t column = 0; column < RandomGrammar::columns; ++column) {
            if (runs->ready[column].load() == nullptr) continue;
            ++reckoned;
            EXPECT_TRUE(given[column]) << "column " << column;
        }
        EXPECT_GT(reckoned, 0u);
    }
}

// Parsers on several threads at once, each with its own semantics, over one grammar whose runs
// are reckoned on first use: each gets what the walk gets alone.
TEST(ParserTable, ParsersOnManyThreadsShareOneGrammar) {
    std::mt19937 random(37);
    RandomGrammar grammar;
    std::vector<RandomProduction> productions;
    AttachRandomProductions(grammar, productions, random, 30);
    std::vector<std::vector<int>> inputs;
    std::vector<std::string> expected;
    {
        RandomLog walkLog;
        WalkingParser<Random, RandomLog> walk(grammar, walkLog);
        for (int round = 0; round < 500; ++round) {
            inputs.push_back(RandomSymbols(random, Random::sentence, 10));
            expected.push_back(Outcome(walk, walkLog, inputs.back()));
        }
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            RandomLog log;
            Parser<Random, RandomLog> parser(grammar, log);
            for (std::size_t i = 0; i < inputs.size(); ++i)
                mismatches[t] += Outcome(parser, log, inputs[i]) != expected[i];
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
