// The interval readers: the text runs through an IntervalLexer, an IntervalParser and a fresh
// IntervalAutomaton, whose result is the interval.
#include "foundation/text/timeparse/TextToInterval.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/timeparse/IntervalAutomaton.h"
#include "foundation/text/timeparse/IntervalLexer.h"
#include "foundation/text/timeparse/IntervalParser.h"

TimeInterval TextToInterval(ConstData text) {
    IntervalAutomaton automaton;
    IntervalParser parser(automaton);
    IntervalLexer lexer(parser);
    StartReceiveAndEnd(lexer, text);
    return automaton.Result();
}

NullOr<TimeInterval> TryTextToInterval(ConstData text) {
    try {
        return TextToInterval(text);
    } catch (const DebuggableException&) {
        return {};
    }
}
