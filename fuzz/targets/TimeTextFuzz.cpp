// Fuzz target: arbitrary bytes read as every kind of time text. Each reader must give a value or
// one of its own failures; a full date and time that reads must be valid and read back the same
// from the writer's text; and the streaming reader must give the same whether the text comes
// whole or byte by byte.
#include "foundation/core/stacks/StackExceptions.h"
#include "foundation/text/grammar/ParsingFailure.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timeparse/TimeAutomaton.h"
#include "foundation/text/timeparse/TimeLexer.h"
#include "foundation/text/timeparse/TimeParser.h"
#include "foundation/text/timetext/TimeToText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Runs `read`; true when it returned, false when it threw a failure the readers may throw. Any
// other exception escapes and ends the run.
template <class Read>
bool Reads(Read read) {
    try {
        read();
        return true;
    } catch (const ParsingFailure&) {
    } catch (const StackFull&) {
    } catch (const NoSuchDate&) {
    } catch (const NoSuchTimeOfDay&) {
    } catch (const WrongDayOfWeek&) {
    } catch (const NoTimeZone&) {
    } catch (const InvalidTime&) {
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {
    }
    return false;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

// What the full grammar's automaton holds after the text, or the failure, as text.
std::string ParseInChunks(ConstData text, std::size_t chunkSize) {
    TimeAutomaton automaton;
    TimeParser parser(automaton);
    TimeLexer lexer(parser);
    try {
        lexer.Start();
        for (std::uint32_t at = 0; at < text.Size(); at += chunkSize) {
            const std::uint32_t size =
                static_cast<std::uint32_t>(std::min<std::size_t>(chunkSize, text.Size() - at));
            lexer.Receive(ConstData(text.Start() + at, size));
        }
        lexer.ReceiveEnd();
    } catch (const DebuggableException& e) {
        return e.what();
    }
    const TimeObject t(automaton.Date(), automaton.Time(), automaton.Zone());
    return std::to_string(t.date.AbsoluteDay()) + " " + std::to_string(t.time.SecondOfDay()) + " " +
           std::to_string(t.zone.Seconds()) + (automaton.ZoneSet() ? "z" : "") +
           (automaton.WeekdayMatches() ? "" : "w");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const UStringRef<UTF8> text(data, data + size);
    const TimeZone zone(-5 * 3600);

    TimeObject full;
    if (Reads([&] { full = TextToTime(text); })) {
        Require(full.Valid());
        // The writer has room for zones below 100 hours.
        if (std::abs(full.zone.Seconds()) < 100 * 3600) {
            const auto written = TimeToText(full);
            const TimeObject back =
                TextToTime(UStringRef<UTF8>(written.Bytes().Start(), written.Bytes().End()));
            Require(back.date == full.date && back.time == full.time && back.zone == full.zone);
        }
    }
    TimeObject inZone;
    if (Reads([&] { inZone = TextToTime(text, zone); })) Require(inZone.Valid());
    DateRecord date;
    if (Reads([&] { date = TextToDate(text); })) Require(date.Valid());
    TimeOfDay time;
    if (Reads([&] { time = TextToTimeOfDay(text); })) Require(time.Valid());
    ZonedTimeOfDay zoned;
    if (Reads([&] { zoned = TextToZonedTimeOfDay(text); })) Require(zoned.time.Valid());
    if (Reads([&] { zoned = TextToZonedTimeOfDay(text, zone); })) {
        Require(zoned.time.Valid() && zoned.zone == zone);
    }
    Reads([&] { Text_YYYYMMDDhhmm_ToTimeObject(text, zone); });

    const ConstData bytes(data, size);
    Require(ParseInChunks(bytes, 1) == ParseInChunks(bytes, size == 0 ? 1 : size));
    return 0;
}
