// The value operations of the field lists: integers with their widths, local byte strings, times
// and durations.
#include "agent/ui/messages/XMLSerialize.h"

#include "foundation/formats/xml/TimeIntervalToXMLDuration.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timetext/TimeToText.h"
#include "foundation/text/transcoding/LocalString.h"

#include <limits>

namespace {

// Converts single values to and from the text of an element that a named step has already opened
// or found. When writing, all integer widths are widened to 64 bits and share two functions, one
// unsigned and one signed. When reading, the text goes to the numeral, time and duration readers,
// whose errors pass on to the caller. Each load assigns its target only after the conversion has
// succeeded, so a field whose text is refused keeps its earlier value.
ConstData ValueBytes(const XMLElement& element) {
    const UStringRef<UTF8> value = element.GetValue();
    return ConstData(value.begin(), value.end());
}

void WriteASCII(XMLWriter& writer, ConstData text) {
    writer.WriteString(UStringRef<UTF8>(text.begin(), text.end()));
}

} // namespace

void XMLSaveInteger(XMLWriter& writer, std::uint64_t value) {
    WriteASCII(writer, MakeAsciiDecimalNumeral64(value, 1));
}

void XMLSaveInteger(XMLWriter& writer, std::int64_t value) {
    WriteASCII(writer, MakeAsciiSignedDecimalNumeral64(value, 1));
}

void XMLSave(XMLWriter& writer, std::uint16_t value) {
    // The explicit widening picks the unsigned overload. A bare 16-bit value converts equally well
    // to both 64-bit types, and the call would be ambiguous.
    XMLSaveInteger(writer, std::uint64_t{value});
}

void XMLSave(XMLWriter& writer, std::uint32_t value) {
    XMLSaveInteger(writer, std::uint64_t{value});
}

void XMLSave(XMLWriter& writer, std::uint64_t value) {
    XMLSaveInteger(writer, value);
}

void XMLSave(XMLWriter& writer, std::int64_t value) {
    XMLSaveInteger(writer, value);
}

void XMLLoad(const XMLElement& element, std::uint16_t& value) {
    const std::uint32_t read = ReadAsciiDecimalNumeral(ValueBytes(element));
    // The text is read at 32 bits, so the narrower limit is checked here. Without the check, 65536
    // would be cast to 0 and pass as a valid value.
    if (read > std::numeric_limits<std::uint16_t>::max()) throw NumeralTooLarge();
    value = static_cast<std::uint16_t>(read);
}

void XMLLoad(const XMLElement& element, std::uint32_t& value) {
    value = ReadAsciiDecimalNumeral(ValueBytes(element));
}

void XMLLoad(const XMLElement& element, std::uint64_t& value) {
    value = ReadAsciiDecimalNumeral64(ValueBytes(element));
}

void XMLLoad(const XMLElement& element, std::int64_t& value) {
    value = ReadAsciiSignedDecimalNumeral64(ValueBytes(element));
}

void XMLSave(XMLWriter& writer, const std::string& localText) {
    // The converted text is a temporary that lives until the end of this statement, so its
    // reference stays valid for the call.
    XMLSave(writer, Convert<AutoUString<UTF8>, std::string>(localText).Ref());
}

void XMLLoad(const XMLElement& element, std::string& localText) {
    localText = Convert<std::string, UStringRef<UTF8>>(element.GetValue());
}

void XMLSave(XMLWriter& writer, const TimeObject& time) {
    WriteASCII(writer, TimeToText(time));
}

void XMLLoad(const XMLElement& element, TimeObject& time) {
    time = TextToTime(element.GetValue());
}

void XMLSave(XMLWriter& writer, Instant instant) {
    // The default zone gives an instant one text form, independent of the zone of the machine that
    // writes it.
    WriteASCII(writer, TimeToText(instant, TimeZone()));
}

void XMLLoad(const XMLElement& element, Instant& instant) {
    instant = Instant(TextToTime(element.GetValue()));
}

void XMLSave(XMLWriter& writer, TimeInterval interval) {
    writer.WriteString(TimeIntervalToXMLDuration(interval).Ref());
}

void XMLLoad(const XMLElement& element, TimeInterval& interval) {
    interval = XMLDurationToTimeInterval(element.GetValue());
}
