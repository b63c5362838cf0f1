// Relevance text end to end over the core and string types: each clause is parsed, bound, coerced
// to strings and evaluated to its last value through the public evaluation functions, on one
// expression that is reset between clauses, as a host evaluating many clauses does. The counter
// "per_clause" is the time per clause. There is no outside evaluator of this language to compare
// with.
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/registry/GuardType.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Clauses of 50 to 200 characters: arithmetic, comparisons with and/or, whose and it over a
// collection, string concatenation, casts and tuples; the last is the longest.
const std::vector<std::string>& TypicalClauses() {
    static const std::vector<std::string> clauses = {
        "(17 * 23 + 1024 / 8 - 99 mod 7) * 3 - (least integer / 2 + greatest integer / 4)",
        "(1 < 2 and \"abc\" < \"abd\") or (3 >= 4 and not (\"xyz\" starts with \"x\")) and "
        "10 != 11",
        "number of (1;2;3;4;5;6;7;8;9;10;11;12) whose (it mod 3 = 0 or it > 10)",
        "(\"version \" & (12 as string) & \".\" & ((3 * 4) as string) & \" of \" & (\"AGENT\" as "
        "lowercase)) as uppercase",
        "(\"42\" as integer + \"58\" as integer) as string & \"|\" & (true as string) & \"|\" & "
        "(\"FALSE\" as boolean as string)",
        "(\"alpha\" & \"beta\", length of \"gamma\", \"delta\" as uppercase, 17 * 3, "
        "\"x\" < \"y\")",
        "exists (1;2;3;4;5;6;7;8) whose (it * it > 20 and (it as string & \"x\") != \"5x\") and "
        "(length of (\"abc\" & \"defgh\") = 8 or \"Hello\" as lowercase starts with \"he\") and "
        "((2 + 3) * 4 = 20 or 7 mod 3 = 1)",
    };
    return clauses;
}

struct DeleteExpression {
    void operator()(InspectorExpression* expression) const {
        Delete_Inspector_Expression(expression);
    }
};

// Parses, binds, coerces to strings and pulls every value; answers the number of values.
std::size_t EvaluateClause(InspectorExpression* expression, const std::string& clause) {
    Reset_Inspector_Expression(expression);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(clause.data());
    Add_Text_To_Inspector_Expression(expression, UStringRef<UTF8>(bytes, bytes + clause.size()));
    End_Text_Of_Inspector_Expression(expression);
    const char* stringType[] = {"string"};
    if (expression->RootExpression().Type()->IsTuple())
        Coerce_Inspector_Tuple_Expression(expression, stringType, 1, "string", "string");
    else
        Coerce_Inspector_Expression(expression, "string", "string");
    std::size_t count = 0;
    for (const void* value = First_Value_Of_Inspector_Expression(expression); value != nullptr;
         value = Next_Value_Of_Inspector_Expression(expression))
        ++count;
    return count;
}

void Evaluate(benchmark::State& state, const std::vector<std::string>& clauses) {
    std::unique_ptr<InspectorExpression, DeleteExpression> expression(
        Create_New_Inspector_Expression(nullptr));
    std::size_t values = 0;
    for (auto _ : state) {
        for (const std::string& clause : clauses)
            values += EvaluateClause(expression.get(), clause);
        benchmark::DoNotOptimize(values);
    }
    state.counters["per_clause"] = benchmark::Counter(
        static_cast<double>(clauses.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every typical clause in turn.
void BM_EvaluateTypicalClauses(benchmark::State& state) {
    Evaluate(state, TypicalClauses());
}
BENCHMARK(BM_EvaluateTypicalClauses)->Unit(benchmark::kMicrosecond);

// 10,000 different clauses made from a fixed seed: arithmetic of random depth, comparisons joined
// by and/or, string concatenation and casts, and whose-filters over lists, with random numbers
// and words, so that no clause repeats and nothing learnt from one text serves the next.
const std::vector<std::string>& GeneratedClauses() {
    static const std::vector<std::string> clauses = [] {
        std::uint64_t state = 0x2545F4914F6CDD1Dull;
        auto next = [&state](std::uint32_t below) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<std::uint32_t>(state >> 33) % below;
        };
        const char* words[] = {"alpha", "beta",    "gamma",   "delta", "agent",
                               "site",  "message", "Version", "HOST",  "x"};
        auto number = [&] { return std::to_string(next(100000) + 1); };
        auto digit = [&] { return std::to_string(next(9) + 1); };
        auto word = [&] { return std::string(words[next(10)]) + std::to_string(next(1000)); };
        // Sums and differences of any two terms; products, quotients and remainders by a digit
        // only, so that no clause overflows or divides by zero.
        std::function<std::string(int)> arithmetic = [&](int depth) -> std::string {
            if (depth == 0 || next(4) == 0) return number();
            const char* operators[] = {" + ", " - ", " * ", " / ", " mod "};
            const std::uint32_t op = next(5);
            const std::string right = op < 2 ? arithmetic(depth - 1) : digit();
            return "(" + arithmetic(depth - 1) + operators[op] + right + ")";
        };
        auto comparison = [&] {
            const char* relations[] = {" < ", " > ", " = ", " != ", " <= ", " >= "};
            if (next(2) == 0) return arithmetic(2) + relations[next(6)] + number();
            return "\"" + word() + "\"" + relations[next(6)] + "\"" + word() + "\"";
        };
        std::vector<std::string> made;
        made.reserve(10000);
        while (made.size() < 10000) {
            std::string clause;
            switch (next(4)) {
            case 0:
                clause = arithmetic(4);
                break;
            case 1:
                clause = comparison();
                for (std::uint32_t n = next(3) + 1; n > 0; --n)
                    clause += (next(2) ? " and " : " or ") + comparison();
                break;
            case 2:
                clause = "(\"" + word() + "\" & (" + arithmetic(2) + " as string) & \"" + word() +
                         "\")" + (next(2) ? " as uppercase" : " as lowercase");
                if (next(2)) clause = "length of (" + clause + ")";
                break;
            default: {
                std::string list = number();
                for (std::uint32_t n = next(8) + 2; n > 0; --n)
                    list += ";" + number();
                clause = "number of (" + list + ") whose (it mod " + std::to_string(next(9) + 2) +
                         " = " + std::to_string(next(2)) + " or it > " + number() + ")";
                break;
            }
            }
            made.push_back(std::move(clause));
        }
        return made;
    }();
    return clauses;
}

// The generated clauses in turn: a cold mix, against the ten patterns repeated above.
void BM_EvaluateColdMixOfGeneratedClauses(benchmark::State& state) {
    Evaluate(state, GeneratedClauses());
}
BENCHMARK(BM_EvaluateColdMixOfGeneratedClauses)->Unit(benchmark::kMillisecond);

// One clause at a time (the argument is its index), to see which kinds cost most.
void BM_EvaluateClause(benchmark::State& state) {
    const std::string& clause = TypicalClauses().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(std::to_string(clause.size()) + " characters");
    Evaluate(state, {clause});
}
BENCHMARK(BM_EvaluateClause)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// A new expression for every clause, as a caller that does not keep its expressions does.
void BM_EvaluateLongestClauseInANewExpression(benchmark::State& state) {
    const std::string& clause = TypicalClauses().back();
    std::size_t values = 0;
    for (auto _ : state) {
        std::unique_ptr<InspectorExpression, DeleteExpression> expression(
            Create_New_Inspector_Expression(nullptr));
        values += EvaluateClause(expression.get(), clause);
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_EvaluateLongestClauseInANewExpression)->Unit(benchmark::kMicrosecond);

// Iterating over the pieces of a long string: every character, every occurrence of a text,
// every piece between delimiters and every position, over a text of n characters (a third of them
// two bytes long). Each step must cost the same wherever it stands in the text: the time per
// character must not grow with n.
// The text as the concatenation of string constants of 1,000 characters (a constant alone may
// not be that long), which costs time in proportion to the text.
std::string LongText(std::int64_t characters) {
    std::string text = "(concatenation of (\"\"";
    for (std::int64_t n = 0; n < characters; ++n) {
        if (n % 1000 == 0) text += "; \"";
        text += n % 3 == 0 ? "\xC3\xA9" : n % 3 == 1 ? "a" : ",";
        if (n % 1000 == 999 || n + 1 == characters) text += "\"";
    }
    return text + "))";
}

void IteratePieces(benchmark::State& state, const char* form) {
    const std::string clause = std::string("number of ") + form + " " + LongText(state.range(0));
    Evaluate(state, {clause});
    state.SetComplexityN(state.range(0));
    state.counters["per_character"] = benchmark::Counter(
        static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CharactersOf(benchmark::State& state) {
    IteratePieces(state, "characters of");
}
void BM_SubstringsOf(benchmark::State& state) {
    IteratePieces(state, "substrings \",\" of");
}
void BM_SubstringsSeparatedBy(benchmark::State& state) {
    IteratePieces(state, "substrings separated by \",\" of");
}
void BM_PositionsOf(benchmark::State& state) {
    IteratePieces(state, "positions of");
}
BENCHMARK(BM_CharactersOf)
    ->RangeMultiplier(2)
    ->Range(10000, 80000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringsOf)
    ->RangeMultiplier(2)
    ->Range(10000, 80000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubstringsSeparatedBy)
    ->RangeMultiplier(2)
    ->Range(10000, 80000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionsOf)
    ->RangeMultiplier(2)
    ->Range(10000, 80000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace
