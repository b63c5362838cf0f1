// Lexing and parsing relevance text: 10,000 typical clauses (properties, "of", whose filters,
// tuples, comparisons, casts, literals), each lexed and parsed from scratch into a semantics that
// only counts the parser's calls, so that the figure is the front end's own cost. The counter
// "per_clause" is the time per clause. There is no outside parser of this language to compare
// with.
#include "relevance/engine/syntax/GuardLexer.h"
#include "relevance/engine/syntax/GuardParser.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Counts what the parser hands over.
class CountingSemantics : public GuardRPNSemantics {
public:
    std::uint64_t calls = 0;

    void Reset() override {}
    void PushInteger(std::uint64_t) override { ++calls; }
    void PushString(ConstData) override { ++calls; }
    void PushPhrase(ConstData) override { ++calls; }
    void PushBinaryOperator(ExtendedBinaryOperator) override { ++calls; }
    void PushIt() override { ++calls; }
    void IndexedProperty() override { ++calls; }
    void ComputedProperty() override { ++calls; }
    void PlainProperty() override { ++calls; }
    void Filter() override { ++calls; }
    void ScopedProperty() override { ++calls; }
    void GlobalProperty() override { ++calls; }
    void CheckExistence() override { ++calls; }
    void CheckNonexistence() override { ++calls; }
    void Cast() override { ++calls; }
    void ExecuteBinaryOperator() override { ++calls; }
    void UnaryNot() override { ++calls; }
    void UnaryMinus() override { ++calls; }
    void BinaryBar() override { ++calls; }
    void BinaryMinus() override { ++calls; }
    void BinaryAnd() override { ++calls; }
    void BinaryOr() override { ++calls; }
    void MakePair() override { ++calls; }
    void ExtendTuple() override { ++calls; }
    void Collect() override { ++calls; }
    void Choose() override { ++calls; }
    void FinishExpression() override { ++calls; }
};

std::vector<std::string> TypicalClauses() {
    const char* const templates[] = {
        "name of operating system = \"SunOS\"",
        "exists file \"/etc/release{n}\"",
        "version of client >= \"9.5.{n}\" as version",
        "number of processes whose (name of it as lowercase contains \"sshd{n}\") > 0",
        "(name of it, size of it) of files whose (size of it > {n}) of folder \"/var/tmp\"",
        "if exists key \"x{n}\" of registry then value of key \"x{n}\" of registry else \"none\"",
        "free space of drive of system folder > {n} * 1024 * 1024",
        "exists package whose (name of it = \"SUNWcs{n}\" and version of it < \"11.{n}\")",
        "(it as string) of (architecture of operating system; {n}; \"sparc\")",
        "not exists setting \"_ZELClient_{n}\" of client or value of setting \"a{n}\" of client "
        "is not equal to \"1\"",
    };
    std::vector<std::string> clauses;
    for (int i = 0; clauses.size() < 10000; ++i) {
        std::string clause = templates[i % std::size(templates)];
        const std::string n = std::to_string(i);
        for (std::size_t at; (at = clause.find("{n}")) != std::string::npos;)
            clause.replace(at, 3, n);
        clauses.push_back(clause);
    }
    return clauses;
}

// Parses every clause, handing each to the lexer in chunks of `chunkSize` bytes (0: whole).
void ParseClauses(benchmark::State& state, std::size_t chunkSize) {
    const std::vector<std::string> clauses = TypicalClauses();
    CountingSemantics semantics;
    GuardParser parser(semantics);
    GuardLexer lexer(parser);
    for (auto _ : state) {
        for (const std::string& clause : clauses) {
            lexer.Start();
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(clause.data());
            const std::size_t step = chunkSize == 0 ? clause.size() : chunkSize;
            for (std::size_t at = 0; at < clause.size(); at += step)
                lexer.Receive(ConstData(bytes + at, std::min(step, clause.size() - at)));
            lexer.ReceiveEnd();
        }
        benchmark::DoNotOptimize(semantics.calls);
    }
    state.counters["per_clause"] = benchmark::Counter(
        static_cast<double>(clauses.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseTypicalClauses(benchmark::State& state) {
    ParseClauses(state, 0);
}
BENCHMARK(BM_ParseTypicalClauses)->Unit(benchmark::kMillisecond);

// The same text arriving one byte at a time.
void BM_ParseTypicalClausesByteByByte(benchmark::State& state) {
    ParseClauses(state, 1);
}
BENCHMARK(BM_ParseTypicalClausesByteByByte)->Unit(benchmark::kMillisecond);

} // namespace
