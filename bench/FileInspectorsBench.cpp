// The file inspectors end to end over 1 GiB of 80-byte lines: "number of lines of file" beside
// `wc -l` and "sha256 of file" beside `sha256sum`, each evaluated through the public evaluation
// functions. The counters give the mean seconds of both, the ratio of their speeds (ours over the
// tool's: 1 is as fast, above 1 faster) and, for lines, the nanoseconds per line. The line loop
// alone (no text conversion), and with each line converted to UTF-8, show where the time of the
// relevance phrase goes.
#include "files/lineloop/FileLineLoop.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorString.h"

#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <array>
#include <clocale>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr std::uint64_t lineLength = 80;
constexpr std::uint64_t lineCount = (std::uint64_t{1} << 30) / lineLength;

// 1 GiB of 80-byte lines (79 characters and LF) whose texts differ from line to line, made once
// for the whole run.
const benchtools::TemporaryInputFile& TheFile() {
    static const benchtools::TemporaryInputFile file(
        "zel-lines-bench", "lines", [](std::ofstream& out) {
            std::string block;
            std::uint32_t seed = 2463534242u;
            for (std::uint64_t line = 0; line < lineCount; ++line) {
                for (std::uint64_t i = 0; i + 1 < lineLength; ++i) {
                    seed ^= seed << 13;
                    seed ^= seed >> 17;
                    seed ^= seed << 5;
                    block += static_cast<char>(' ' + seed % 95);
                }
                block += '\n';
                if (block.size() < (1u << 20)) continue;
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
                block.clear();
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        });
    return file;
}

FileLocation TheLocation() {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(TheFile().Path()));
}

class CryptoContext : public InspectorContext, public OpenSSLCryptoInspectorContext {};

struct DeleteExpression {
    void operator()(InspectorExpression* expression) const {
        Delete_Inspector_Expression(expression);
    }
};

// The relevance text's single answer as a string.
std::string Answer(const std::string& text, const InspectorContext* context) {
    std::unique_ptr<InspectorExpression, DeleteExpression> expression(
        Create_New_Inspector_Expression(context));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    Add_Text_To_Inspector_Expression(expression.get(),
                                     UStringRef<UTF8>(bytes, bytes + text.size()));
    End_Text_Of_Inspector_Expression(expression.get());
    Coerce_Inspector_Expression(expression.get(), "string", "string");
    const void* value = First_Value_Of_Inspector_Expression(expression.get());
    if (value == nullptr) throw std::runtime_error("no answer to " + text);
    const auto& answer = *static_cast<const inspector_string*>(value);
    return MakeString(answer.Bytes());
}

// Compares `ours` with the tool (none for an empty name) on the file; with `perLine`, reports
// the nanoseconds per line as well.
template <class Ours>
void CompareWithTool(benchmark::State& state, const std::string& tool, bool perLine, Ours ours) {
    const double mean = benchtools::CompareWithTool(
        state, tool, TheFile().Path(), static_cast<std::int64_t>(lineCount * lineLength), ours);
    if (perLine) state.counters["ns_per_line"] = mean * 1e9 / static_cast<double>(lineCount);
}

// The process in `locale`, the local encoding label following it.
void UseLocale(const char* locale) {
    std::setlocale(LC_ALL, locale);
    InitializeEncoding("", false);
}

void BM_NumberOfLinesOfFile(benchmark::State& state, const char* locale) {
    UseLocale(locale);
    const std::string text = "number of lines of file \"" + TheFile().Path() + "\"";
    CompareWithTool(state, "wc -l", true, [&] {
        const std::string answer = Answer(text, nullptr);
        if (answer != std::to_string(lineCount)) throw std::runtime_error(answer);
        return answer.size();
    });
}

// Runs `use` on every line of the file, read as UTF-8 through a 2048-byte buffer.
template <class Use>
void ForEachLine(Use use) {
    const FileReadingPath path(TheLocation(), false);
    std::array<std::uint8_t, 2048> buffer;
    for (FileLineLoop loop(Data(buffer.data(), buffer.data() + buffer.size()), path, 0,
                           IANANamedTextEncoding("UTF-8"), false);
         !loop.Finished(); ++loop)
        use(loop);
}

// The loop alone: lines found, nothing converted.
void BM_LineLoopAlone(benchmark::State& state) {
    CompareWithTool(state, "", true, [] {
        std::uint64_t lines = 0;
        ForEachLine([&](const FileLineLoop&) { ++lines; });
        return lines;
    });
}

// The loop with every line converted (validated) to UTF-8, as the "line" phrases do.
void BM_LineLoopWithText(benchmark::State& state) {
    CompareWithTool(state, "", true, [] {
        std::uint64_t bytes = 0;
        ForEachLine([&](const FileLineLoop& loop) {
            bytes += loop.TextWithoutEnding<UTF8>().SizeInUnits();
        });
        return bytes;
    });
}

void BM_Sha256OfFile(benchmark::State& state) {
    const CryptoContext context;
    const std::string text = "sha256 of file \"" + TheFile().Path() + "\"";
    CompareWithTool(state, "sha256sum", false, [&] { return Answer(text, &context); });
}

} // namespace

BENCHMARK_CAPTURE(BM_NumberOfLinesOfFile, UTF8Locale, "C.UTF-8")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_NumberOfLinesOfFile, CLocale, "C")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_LineLoopAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LineLoopWithText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sha256OfFile)->Unit(benchmark::kMillisecond)->Iterations(3);
