// Demonstrates the foundation library: the current time broken down in the local zone, text held
// in shared strings, ASCII case mapping and the calendar arithmetic.
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/DateRecord.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/strings/SharedUString.h"
#include "foundation/text/timetext/TimeToText.h"

#include <cstdio>
#include <string>

int main() {
    TimeObject now(Instant::Now(), TimeZone::Local());
    std::printf("local time: %s (day of week %d)\n", TimeToText(now).CString(),
                static_cast<int>(now.date.DayOfWeek()));

    SharedUString<UTF8> greeting(
        U8("Relevance is evaluated against the local computer, one value at a time, lazily."));
    SharedUString<UTF8> copy = greeting;
    std::printf("shared text (%zu bytes, %s): %s\n", copy.Ref().SizeInUnits(),
                copy.begin() == greeting.begin() ? "one block" : "copied",
                EncodingCast<std::string>(copy.Ref()).c_str());

    std::printf("lower case: %s\n",
                Ascii::LowerCase(ConstData("Content-Type: TEXT/Plain")).c_str());

    DateRecord y2k(1, Month(1), 2000);
    std::printf("2000-01-01 is absolute day %u, a leap year: %s\n",
                static_cast<unsigned>(y2k.AbsoluteDay()),
                DateRecord::IsLeapYear(2000) ? "yes" : "no");

    try {
        throw DataOverflow();
    } catch (const DebuggableException& e) {
        std::printf("exception root: %s\n", e.what());
    }
    return 0;
}
