// The tree writer: a depth-first walk with an explicit stack of the containers being written.
#include "foundation/formats/json/JSONTreeWriter.h"

#include "foundation/text/strings/UStringBuilder.h"

#include <vector>

namespace {

class TreeWalk {
public:
    TreeWalk(JSONWriter& writer, const JSONFloatWriter& writeFloat)
        : writer_(writer), writeFloat_(writeFloat) {}

    void Write(const JSONValue* root) {
        WriteNode(root);
        while (!open_.empty())
            WriteNext();
    }

private:
    // A container being written and the position of its next child.
    struct Open {
        const JSONArray* array = nullptr;
        std::size_t index = 0;
        const JSONObject* object = nullptr;
        JSONObject::const_iterator member{};
    };

    // Writes the next child of the innermost open container, or closes it. The child may open a
    // container of its own, which moves the stack: nothing refers into it across WriteNode.
    void WriteNext() {
        Open& open = open_.back();
        if (open.array) {
            if (open.index == open.array->size()) return Close();
            const JSONValue* child = (*open.array)[open.index++].Get();
            return WriteNode(child);
        }
        if (open.member == open.object->end()) return Close();
        const auto member = open.member++;
        writer_.AddKey(member->first.Ref());
        WriteNode(member->second.Get());
    }

    void Close() {
        if (open_.back().array)
            writer_.EndArray();
        else
            writer_.EndObject();
        open_.pop_back();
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
            writeFloat_(writer_, static_cast<const JSONFloat&>(*node).Value());
            return;
        case JSONKind::Bool:
            writer_.WriteBool(static_cast<const JSONBool&>(*node).Value());
            return;
        case JSONKind::Null:
            writer_.WriteNull();
            return;
        case JSONKind::Array:
            writer_.BeginArray();
            open_.push_back(Open{static_cast<const JSONArray*>(node)});
            return;
        case JSONKind::Object: {
            const auto* object = static_cast<const JSONObject*>(node);
            writer_.BeginObject();
            open_.push_back(Open{nullptr, 0, object, object->begin()});
            return;
        }
        }
        throw UnknownJSONType();
    }

    JSONWriter& writer_;
    const JSONFloatWriter& writeFloat_;
    std::vector<Open> open_;
};

} // namespace

void WriteJSONTree(JSONWriter& writer, const JSONValue* root, const JSONFloatWriter& writeFloat) {
    TreeWalk(writer, writeFloat).Write(root);
}

void WriteJSONTree(JSONWriter& writer, const SharingPtr<JSONValue>& tree) {
    WriteJSONTree(writer, tree.Get(),
                  [](JSONWriter& out, long double value) { out.WriteFloatingPoint(value); });
}

void WriteJSONTree(JSONWriter& writer, const SharingPtr<JSONValue>& tree,
                   long double floatTolerance) {
    WriteJSONTree(writer, tree.Get(), [floatTolerance](JSONWriter& out, long double value) {
        out.WriteFloatingPoint(value, floatTolerance);
    });
}

AutoUString<UTF8> JSONTreeToText(const SharingPtr<JSONValue>& tree) {
    UStringBuilder<UTF8> collector;
    JSONWriter writer(collector);
    writer.BeginDocument();
    WriteJSONTree(writer, tree);
    writer.EndDocument();
    return collector.Finish();
}
