// Writing JSON trees and floating-point numbers for typed JSON.
//
// Floats are written in the shortest form that reads back as the same double, and always in a
// float's form: a whole number gets ".0" (or an exponent), so that reading the text again gives a
// float, never an integer, and a tree survives a write and a parse unchanged.
//
// The tree is written by the JSON library's walk, which keeps its open containers on the heap,
// with this file's float form.
#include "foundation/formats/jsonserial/JSONSerialize.h"

#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/formats/json/JSONTreeWriter.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

using FloatText = USAsciiStringOfCapacity<24>;

// "e-04" as "e-4" and "e+21" as "e21": the exponent without its plus sign and leading zeros.
std::string_view WithShortExponent(char* text, std::string_view number) {
    const std::size_t e = number.find('e');
    if (e == std::string_view::npos) return number;
    std::size_t digits = e + 1;
    std::size_t out = e + 1;
    if (number[digits] == '-') text[out++] = number[digits];
    if (number[digits] == '-' || number[digits] == '+') ++digits;
    while (digits + 1 < number.size() && number[digits] == '0')
        ++digits;
    while (digits < number.size())
        text[out++] = number[digits++];
    return std::string_view(text, out);
}

FloatText RoundTripFloatText(long double value) {
    const double number = static_cast<double>(value);
    if (!std::isfinite(number)) throw JSONNumberNotFinite();
    // The longest shortest form of a double has 24 characters (-2.2250738585072014e-308).
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, number).ptr;
    std::string_view shortest(text, static_cast<std::size_t>(end - text));
    if (shortest.find_first_of(".e") == std::string_view::npos) {
        // A whole number: ".0" keeps it a float. Beyond the 17 digits a double holds, the plain
        // digits would be those of its exact binary value ("123456789012345683968"); the
        // exponent form is shorter and keeps it a float as well.
        const std::size_t digits = shortest.size() - (shortest.front() == '-' ? 1 : 0);
        if (digits <= 17) {
            *end++ = '.';
            *end++ = '0';
        } else {
            end =
                std::to_chars(text, text + sizeof text, number, std::chars_format::scientific).ptr;
        }
        shortest = std::string_view(text, static_cast<std::size_t>(end - text));
    }
    shortest = WithShortExponent(text, shortest);
    return FloatText(ConstData(shortest));
}

} // namespace

void JSONSaveFloatingPoint(JSONWriter& writer, long double value) {
    writer.WriteFloatingPoint(RoundTripFloatText(value));
}

void JSONSerialize(JSONWriter& writer, const SharingPtr<JSONValue>& tree) {
    WriteJSONTree(writer, tree.Get(), JSONSaveFloatingPoint);
}

void JSONSerialize(JSONWriter& writer, const JSONObject& object) {
    WriteJSONTree(writer, &object, JSONSaveFloatingPoint);
}

void JSONSerialize(JSONWriter& writer, const JSONArray& array) {
    WriteJSONTree(writer, &array, JSONSaveFloatingPoint);
}

AutoUString<UTF8> JSONSerialize(const SharingPtr<JSONValue>& tree) {
    UStringBuilder<UTF8> collector;
    JSONWriter writer(collector);
    writer.BeginDocument();
    JSONSerialize(writer, tree);
    writer.EndDocument();
    return collector.Finish();
}
