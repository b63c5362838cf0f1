// The program's fixed texts: each English text is also the key under which an active translation
// replaces it. Translated returns UTF-8; ControlLiteral and the string table return text in the
// local 8-bit encoding, ready for a widget.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/text/strings/AutoUString.h"

#include <string>

// `text` (a format with the placeholders that `values` fill, in order) as translated.
AutoUString<UTF8> Translated(const UStringRef<UTF8>& text);
AutoUString<UTF8> Translated(const UStringRef<UTF8>& text, const UStringRef<UTF8>& value);
AutoUString<UTF8> Translated(const UStringRef<UTF8>& text, const UStringRef<UTF8>& first,
                             const UStringRef<UTF8>& second);

// The UTF-8 literal, translated and converted to the local 8-bit encoding; a translation that
// the locale cannot show becomes "<Invalid String>", as the table texts do.
std::string ControlLiteral(const char* text);
// Text already in the local 8-bit encoding, copied.
std::string ControlLiteral(const UStringRef<Local8Bit>& text);

namespace LocalizedStrings {

// "Tarnel Action Requests"
std::string ActionRequestTitle();
// "Take All Actions"
std::string TakeAllActions();
// "Click Snooze to be reminded again:"
std::string SnoozeCaption();
// "Action Details"
std::string ActionHistoryTitle();
// "Your administrator has disabled this feature between {start} and {end}.", the two instants
// as local times of day.
std::string QuietModeExplanation(Instant start, Instant end);

} // namespace LocalizedStrings
