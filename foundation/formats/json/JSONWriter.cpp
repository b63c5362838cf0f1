// The compact JSON writer.
#include "foundation/formats/json/JSONWriter.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/text/floattext/FloatingPointText.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The value as a double that JSON can express.
double FiniteDouble(long double value) {
    const double narrowed = static_cast<double>(value);
    if (!std::isfinite(narrowed)) throw JSONNumberNotFinite();
    return narrowed;
}

} // namespace

JSONWriter& JSONWriter::BeginDocument() {
    out_.Start(UTF8{});
    return *this;
}

JSONWriter& JSONWriter::EndDocument() {
    out_.ReceiveEnd();
    return *this;
}

JSONWriter& JSONWriter::BeginObject() {
    StartBlock(U8("{"));
    return *this;
}

JSONWriter& JSONWriter::EndObject() {
    EndBlock(U8("}"));
    return *this;
}

JSONWriter& JSONWriter::AddKey(const UStringRef<UTF8>& key) {
    WriteString(key);
    Write(ConstData(":"));
    element_ = false;
    return *this;
}

JSONWriter& JSONWriter::BeginArray() {
    StartBlock(U8("["));
    return *this;
}

JSONWriter& JSONWriter::EndArray() {
    EndBlock(U8("]"));
    return *this;
}

JSONWriter& JSONWriter::WriteString(const UStringRef<UTF8>& text) {
    StartElement();
    Write(ConstData("\""));
    WriteJSONString(text, out_);
    Write(ConstData("\""));
    return *this;
}

void JSONWriter::StartElement() {
    if (element_) Write(ConstData(","));
    element_ = true;
}

void JSONWriter::StartBlock(const UStringRef<UTF8>& opening) {
    if (element_) Write(ConstData(","));
    Write(opening);
    element_ = false;
}

void JSONWriter::EndBlock(const UStringRef<UTF8>& closing) {
    element_ = true;
    Write(closing);
}

JSONWriter& JSONWriter::WriteRawString(const UStringRef<UTF8>& text) {
    StartElement();
    Write(text);
    return *this;
}

JSONWriter& JSONWriter::WriteInteger(long long value) {
    StartElement();
    Write(MakeAsciiSignedDecimalNumeral64(value).Bytes());
    return *this;
}

JSONWriter& JSONWriter::WriteUnsignedInteger(unsigned long long value) {
    StartElement();
    Write(MakeAsciiDecimalNumeral64(value).Bytes());
    return *this;
}

JSONWriter& JSONWriter::WriteIntegerOrNull(const NullOr<std::uint32_t>& value) {
    return value ? WriteInteger(*value) : WriteNull();
}

JSONWriter& JSONWriter::WriteFloatingPoint(const USAsciiStringOfCapacity<24>& text) {
    StartElement();
    const ConstData bytes = text.Bytes();
    const std::uint32_t point = bytes.PositionOf(std::uint8_t{'.'});
    if (point == ConstData::notFound ||
        (point > 0 && Ascii::Numeric().Contains(bytes.begin()[point - 1]))) {
        Write(bytes);
        return *this;
    }
    Write(ConstData(bytes.begin(), bytes.begin() + point));
    Write(ConstData("0"));
    Write(ConstData(bytes.begin() + point, bytes.end()));
    return *this;
}

// The shortest round-trip form rather than fifteen significant digits: a JSON number must read
// back as the value written (1e-20 must not come back as 0, nor the largest double as infinity).
// A whole number may come out in plain digits ("100"), which reads back as an integer; beyond 18
// digits it is written with an exponent instead, since such digits may not fit a 64-bit integer.
JSONWriter& JSONWriter::WriteFloatingPoint(long double value) {
    // Negative zero is written "0", as the floating-point text of the system writes it; "-0"
    // would read back as the integer 0 and write differently a second time.
    const double finite = FiniteDouble(value) + 0.0;
    // The longest shortest form of a double has 24 characters (-2.2250738585072014e-308).
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, finite).ptr;
    const std::string_view shortest(text, static_cast<std::size_t>(end - text));
    const std::size_t digits = shortest.size() - (finite < 0 ? 1 : 0);
    if (shortest.find_first_of(".e") == std::string_view::npos && digits > 18)
        end = std::to_chars(text, text + sizeof text, finite, std::chars_format::scientific).ptr;
    return WriteFloatingPoint(USAsciiStringOfCapacity<24>(ConstData(text, end - text)));
}

JSONWriter& JSONWriter::WriteFloatingPoint(long double value, long double tolerance) {
    const double finite = FiniteDouble(value);
    return WriteFloatingPoint(MakeAsciiFloatingPoint(finite, static_cast<double>(tolerance)));
}

JSONWriter& JSONWriter::WriteBool(bool value) {
    StartElement();
    Write(value ? ConstData("true") : ConstData("false"));
    return *this;
}

JSONWriter& JSONWriter::WriteNull() {
    StartElement();
    Write(ConstData("null"));
    return *this;
}

UTextReceiver<UTF8>& JSONWriter::StartString() {
    StartElement();
    Write(ConstData("\""));
    return escaper_(appender_(out_));
}

JSONWriter& JSONWriter::EndString() {
    Write(ConstData("\""));
    return *this;
}

void JSONWriter::Write(const UStringRef<UTF8>& text) {
    out_.Receive(ConstArrayOf<std::uint8_t>(text.begin(), text.end()));
}

void JSONWriter::Write(ConstData bytes) {
    out_.Receive(ConstArrayOf<std::uint8_t>(bytes.begin(), bytes.end()));
}

void JSONSerialize(JSONWriter& writer, const UStringRef<UTF8>& key, const UStringRef<UTF8>& value) {
    writer.AddKey(key);
    writer.WriteString(value);
}
