// Writing JSON trees and floating-point numbers for typed JSON.
//
// Floats are written with a resolution of 0.001: three fraction digits in standard notation
// ("2.500", "1.235"), scientific notation only where standard notation cannot hold the value.
// A float therefore reads back rounded to its third fraction digit.
//
// The tree is written by the JSON library's walk, which keeps its open containers on the heap,
// with this file's float form.
#include "foundation/formats/jsonserial/JSONSerialize.h"

#include "foundation/formats/json/JSONTreeWriter.h"
#include "foundation/text/strings/UStringBuilder.h"

namespace {

constexpr long double floatResolution = 0.001L;

} // namespace

void JSONSaveFloatingPoint(JSONWriter& writer, long double value) {
    writer.WriteFloatingPoint(value, floatResolution);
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
