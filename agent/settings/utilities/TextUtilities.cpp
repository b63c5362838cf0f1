#include "agent/settings/utilities/TextUtilities.h"

#include "foundation/formats/xml/XMLElement.h"
#include "foundation/formats/xml/XMLWriter.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The first run of decimal digits, or the empty view.
ConstData FirstDigitRun(const std::uint8_t* begin, const std::uint8_t* end) {
    const std::uint8_t* first = begin;
    while (first != end && !(*first >= '0' && *first <= '9'))
        ++first;
    const std::uint8_t* last = first;
    while (last != end && *last >= '0' && *last <= '9')
        ++last;
    return ConstData(first, last);
}

ConstData CStringBytes(const char* text) {
    if (!text) return ConstData();
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text);
    return ConstData(begin, begin + std::strlen(text));
}

} // namespace

std::uint32_t StringEatingReadNumeral(const char* text) {
    const ConstData bytes = CStringBytes(text);
    return ReadAsciiDecimalNumeral32WithDefault(FirstDigitRun(bytes.begin(), bytes.end()), 0);
}

std::uint64_t StringEatingReadNumeral64(const char* text) {
    const ConstData bytes = CStringBytes(text);
    return ReadAsciiDecimalNumeral64WithDefault(FirstDigitRun(bytes.begin(), bytes.end()), 0);
}

std::uint32_t UStringEatingReadNumeral(UStringRef<UTF8> text) {
    return ReadAsciiDecimalNumeral32WithDefault(FirstDigitRun(text.begin(), text.end()), 0);
}

std::uint64_t UStringEatingReadNumeral64(UStringRef<UTF8> text) {
    return ReadAsciiDecimalNumeral64WithDefault(FirstDigitRun(text.begin(), text.end()), 0);
}

UStringRef<UTF8> XMLSaveBool(bool value) {
    return value ? U8("true") : U8("false");
}

bool XMLLoadBool(UStringRef<UTF8> text) {
    const std::string value = EncodingCast<std::string>(text);
    return !(value == "0" || value == "false");
}

void XMLSave(XMLWriter& writer, bool value) {
    writer.WriteString(XMLSaveBool(value));
}

void XMLLoad(const XMLElement& element, bool& value) {
    value = XMLLoadBool(element.GetValue());
}

void XMLSaveAttribute(XMLWriter& writer, const char* name, bool value) {
    writer.AddAttribute(name, XMLSaveBool(value));
}

void XMLLoadAttribute(const XMLElement& element, const char* name, bool& value) {
    value = element.HasAttribute(name) && XMLLoadBool(element.GetAttribute(name).Ref());
}

AutoUString<UTF8> MakeFormattedString(const char* format, ...) {
    std::vector<char> buffer(128);
    int produced = 0;
    for (;;) {
        const std::size_t size = buffer.size() - 1;
        std::va_list arguments;
        va_start(arguments, format);
        produced = std::vsnprintf(buffer.data(), size, format, arguments);
        va_end(arguments);
        if (produced < 0) throw FormattingFailed();
        if (static_cast<std::size_t>(produced) < size) break;
        buffer.resize(buffer.size() * 2 + 1);
    }
    const auto* begin = reinterpret_cast<const Local8Bit::Unit*>(buffer.data());
    return Transcode<UTF8, Local8Bit>(UStringRef<Local8Bit>(begin, begin + produced));
}
