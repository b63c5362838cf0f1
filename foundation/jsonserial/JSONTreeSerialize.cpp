// Writing JSON trees and floating-point numbers for typed JSON.
//
// Floats are written in the shortest form that reads back as the same double, and always in a
// float's form: a whole number gets ".0" (or an exponent), so that reading the text again gives a
// float, never an integer, and a tree survives a write and a parse unchanged.
//
// The tree is written depth first from a list of pending steps on the heap (a node to write,
// perhaps after its key, or a container to close), so the depth of a tree never reaches the call
// stack.
#include "foundation/jsonserial/JSONSerialize.h"

#include "foundation/bytes/ConstDataOfCapacity.h"
#include "foundation/text/UStringBuilder.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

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

// One pending step of a tree walk: a node to write, with the key it follows inside an object, or
// the closing of a container.
struct Step {
    enum Kind { Node, CloseArray, CloseObject } kind;
    const JSONValue* node = nullptr;
    const CopiedUString<UTF8>* key = nullptr;
};

class TreeWalk {
public:
    explicit TreeWalk(JSONWriter& writer) : writer_(writer) {}

    void Write(const JSONValue* root) {
        pending_.push_back({Step::Node, root});
        while (!pending_.empty()) {
            const Step step = pending_.back();
            pending_.pop_back();
            Take(step);
        }
    }

private:
    void Take(const Step& step) {
        switch (step.kind) {
        case Step::CloseArray:
            writer_.EndArray();
            return;
        case Step::CloseObject:
            writer_.EndObject();
            return;
        case Step::Node:
            if (step.key) writer_.AddKey(step.key->Ref());
            WriteNode(step.node);
            return;
        }
    }

    void WriteNode(const JSONValue* node) {
        if (!node) throw UnknownJSONType();
        switch (node->Kind()) {
        case JSONKind::String:
            writer_.WriteString(static_cast<const JSONString&>(*node).Text());
            return;
        case JSONKind::Integer:
            writer_.WriteInteger(static_cast<const JSONInteger&>(*node).Value());
            return;
        case JSONKind::UnsignedInteger:
            writer_.WriteUnsignedInteger(static_cast<const JSONUnsignedInteger&>(*node).Value());
            return;
        case JSONKind::Float:
            JSONSaveFloatingPoint(writer_, static_cast<const JSONFloat&>(*node).Value());
            return;
        case JSONKind::Bool:
            writer_.WriteBool(static_cast<const JSONBool&>(*node).Value());
            return;
        case JSONKind::Null:
            writer_.WriteNull();
            return;
        case JSONKind::Array:
            OpenArray(static_cast<const JSONArray&>(*node));
            return;
        case JSONKind::Object:
            OpenObject(static_cast<const JSONObject&>(*node));
            return;
        }
        throw UnknownJSONType();
    }

    // The children are pushed last first, so that they are taken in order.
    void OpenArray(const JSONArray& array) {
        writer_.BeginArray();
        pending_.push_back({Step::CloseArray});
        for (auto element = array.end(); element != array.begin();) {
            --element;
            pending_.push_back({Step::Node, element->Get()});
        }
    }

    void OpenObject(const JSONObject& object) {
        writer_.BeginObject();
        pending_.push_back({Step::CloseObject});
        for (auto member = object.end(); member != object.begin();) {
            --member;
            pending_.push_back({Step::Node, member->second.Get(), &member->first});
        }
    }

    JSONWriter& writer_;
    std::vector<Step> pending_;
};

} // namespace

void JSONSaveFloatingPoint(JSONWriter& writer, long double value) {
    writer.WriteFloatingPoint(RoundTripFloatText(value));
}

void JSONSerialize(JSONWriter& writer, const SharingPtr<JSONValue>& tree) {
    TreeWalk(writer).Write(tree.Get());
}

void JSONSerialize(JSONWriter& writer, const JSONObject& object) {
    TreeWalk(writer).Write(&object);
}

void JSONSerialize(JSONWriter& writer, const JSONArray& array) {
    TreeWalk(writer).Write(&array);
}

AutoUString<UTF8> JSONSerialize(const SharingPtr<JSONValue>& tree) {
    UStringBuilder<UTF8> collector;
    JSONWriter writer(collector);
    writer.BeginDocument();
    JSONSerialize(writer, tree);
    writer.EndDocument();
    return collector.Finish();
}
