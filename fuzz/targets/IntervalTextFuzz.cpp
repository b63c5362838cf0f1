// Fuzz target: arbitrary bytes read as interval text. The reader must give an interval or one of
// its own failures, the Try form must agree with it, the streaming reader must give the same
// whether the text comes whole or byte by byte, and an interval that reads must read back from
// the writer's text (to the microsecond where a double can tell microseconds apart).
#include "foundation/core/stacks/StackExceptions.h"
#include "foundation/text/grammar/ParsingFailure.h"
#include "foundation/text/timeparse/IntervalAutomaton.h"
#include "foundation/text/timeparse/IntervalLexer.h"
#include "foundation/text/timeparse/IntervalParser.h"
#include "foundation/text/timeparse/TextToInterval.h"
#include "foundation/text/timetext/IntervalToText.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// The interval the text reads as, or the failure, as text.
std::string ReadInChunks(ConstData text, std::size_t chunkSize) {
    IntervalAutomaton automaton;
    IntervalParser parser(automaton);
    IntervalLexer lexer(parser);
    try {
        lexer.Start();
        for (std::uint32_t at = 0; at < text.Size(); at += chunkSize) {
            const std::uint32_t size =
                static_cast<std::uint32_t>(std::min<std::size_t>(chunkSize, text.Size() - at));
            lexer.Receive(ConstData(text.Start() + at, size));
        }
        lexer.ReceiveEnd();
        return std::to_string(automaton.Result().Microseconds());
    } catch (const DebuggableException& e) {
        return e.what();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData text(data, size);
    const NullOr<TimeInterval> tried = TryTextToInterval(text);
    try {
        const TimeInterval read = TextToInterval(text);
        Require(!tried.IsNull() && *tried == read);
        const auto written = IntervalToText(read);
        const TimeInterval back = TextToInterval(written.Bytes());
        const double error = std::fabs(static_cast<double>(back.Microseconds()) -
                                       static_cast<double>(read.Microseconds()));
        Require(error <= std::ldexp(std::fabs(static_cast<double>(read.Microseconds())), -50));
    } catch (const ParsingFailure&) {
        Require(tried.IsNull());
    } catch (const StackFull&) {
        Require(tried.IsNull());
    }
    Require(ReadInChunks(text, 1) == ReadInChunks(text, size == 0 ? 1 : size));
    return 0;
}
