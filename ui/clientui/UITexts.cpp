// The fixed texts through the global translation context, and the string table.
#include "ui/clientui/UITexts.h"

#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/format/FormatPlusArguments.h"
#include "foundation/text/formatted/UnixFormattedTime.h"
#include "foundation/text/transcoding/LocalString.h"
#include "ui/clientui/UnixPlatformString.h"

AutoUString<UTF8> Translated(const UStringRef<UTF8>& text) {
    return MakeUString(UFormat(text, text));
}

AutoUString<UTF8> Translated(const UStringRef<UTF8>& text, const UStringRef<UTF8>& value) {
    return MakeUString(UFormat(text, text) + value);
}

AutoUString<UTF8> Translated(const UStringRef<UTF8>& text, const UStringRef<UTF8>& first,
                             const UStringRef<UTF8>& second) {
    return MakeUString(UFormat(text, text) + first + second);
}

std::string ControlLiteral(const char* text) {
    return UnixPlatform::MakePlatformString(Translated(EncodingCast<UStringRef<UTF8>>(text)));
}

std::string ControlLiteral(const UStringRef<Local8Bit>& text) {
    return std::string(text.begin(), text.SizeInUnits());
}

namespace LocalizedStrings {

namespace {

std::string TableText(const char* text) {
    return UnixPlatform::MakePlatformString(Translated(EncodingCast<UStringRef<UTF8>>(text)));
}

// The local time of day at `at`, with the zone offset in force then.
AutoUString<UTF8> LocalTimeOfDay(Instant at) {
    const long seconds = static_cast<long>(at.Microseconds() / 1000000);
    return UnixPlatform::FormattedTimeOfDay(TimeObject(at, TimeZone(gmtoff(seconds))).time);
}

} // namespace

std::string ActionRequestTitle() {
    return TableText("Tarnel Action Requests");
}

std::string TakeAllActions() {
    return TableText("Take All Actions");
}

std::string SnoozeCaption() {
    return TableText("Click Snooze to be reminded again:");
}

std::string ActionHistoryTitle() {
    return TableText("Action Details");
}

std::string QuietModeExplanation(Instant start, Instant end) {
    const AutoUString<UTF8> from = LocalTimeOfDay(start);
    const AutoUString<UTF8> to = LocalTimeOfDay(end);
    return UnixPlatform::MakePlatformString(Translated(
        U8("Your administrator has disabled this feature between {start} and {end}."), from, to));
}

} // namespace LocalizedStrings
