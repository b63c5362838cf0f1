// Fuzz target: bytes as the XML time forms. As a duration, a date and a date-time they may only
// fail with the errors of those forms; a duration that reads writes a text that reads back to
// the same interval. The first eight bytes, as an interval, write a duration that reads back to
// it, and as a count of seconds within the years 1 to 9999, a date-time that reads back to the
// same second.
#include "foundation/formats/xml/TimeIntervalToXMLDuration.h"
#include "foundation/formats/xml/XMLDateTime.h"
#include "foundation/formats/xml/XMLDurationParser.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

template <class Work>
void Guarded(Work work) {
    try {
        work();
    } catch (const XMLDurationError&) {
    } catch (const InvalidDateTimeString&) {
    } catch (const InvalidDateTimeNegativeYear&) {
    } catch (const NotANumeral&) {
    } catch (const NumeralTooLarge&) {
    } catch (...) {
        std::abort();
    }
}

// 0001-01-01 and 9999-12-31 23:59:59, in seconds since 1970.
constexpr std::int64_t cFirstSecond = -62135596800LL;
constexpr std::int64_t cLastSecond = 253402300799LL;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const UStringRef<UTF8> text(data, data + size);
    Guarded([&] {
        const TimeInterval interval = XMLDurationToTimeInterval(text);
        Check(XMLDurationToTimeInterval(TimeIntervalToXMLDuration(interval).Ref()) == interval);
    });
    Guarded([&] { XMLDateToDateRecord(text); });
    Guarded([&] { XMLDateTimeToInstant(text); });
    if (size < sizeof(std::int64_t)) return 0;
    std::int64_t count = 0;
    std::memcpy(&count, data, sizeof count);
    const TimeInterval interval(count);
    Check(XMLDurationToTimeInterval(TimeIntervalToXMLDuration(interval).Ref()) == interval);
    const std::int64_t span = cLastSecond - cFirstSecond + 1;
    const std::int64_t second = cFirstSecond + (count % span + span) % span;
    const Instant instant(second * 1000000);
    Check(XMLDateTimeToInstant(InstantToXMLDateTime(instant).Ref()) == instant);
    return 0;
}
