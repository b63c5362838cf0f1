// JSONValueMaker: the JSONReceiver that turns parser events into a tree of JSON nodes.
//
// Children of open containers wait in flat lists, and each container node is made in one go when
// it closes, so building costs no call stack whatever the depth of the document. Keys follow the
// object rules of JSONObject: a key given twice in one object keeps its last value, and members
// come out in byte order of their keys. The nodes, string texts and child arrays of a document are
// placed in one JSONNodeArena, so that a document of many values costs a few large allocations.
#pragma once

#include "foundation/formats/json/JSONNodeArena.h"
#include "foundation/formats/json/JSONReceiver.h"
#include "foundation/formats/json/JSONValue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class JSONValueMaker : public JSONReceiver {
public:
    JSONValueMaker() = default;
    ~JSONValueMaker();
    JSONValueMaker(const JSONValueMaker&) = delete;
    JSONValueMaker& operator=(const JSONValueMaker&) = delete;

    // Forgets any earlier document.
    void BeginDocument() override;
    // optional: the value tree is complete when its last value closes, so the document's end adds
    // nothing
    void EndDocument() override {}
    void BeginObject() override { Open(JSONKind::Object); }
    // Throws NoJSONValue when no object is open or its last key has no value.
    void EndObject() override { Close(JSONKind::Object); }
    void BeginArray() override { Open(JSONKind::Array); }
    // Throws NoJSONValue when no array is open.
    void EndArray() override { Close(JSONKind::Array); }
    void BeginKey() override { ForgetText(); }
    // Throws CannotAddJSONPair outside an object, NoJSONValue when the previous key has no value.
    void EndKey() override;
    void BeginString() override { ForgetText(); }
    void EndString() override;
    void Receive(const UStringRef<UTF8>& piece) override;
    void ReceiveInteger(long long value) override;
    void ReceiveUnsignedInteger(unsigned long long value) override;
    void ReceiveFloatingPoint(long double value) override;
    void ReceiveBool(bool value) override;
    void ReceiveNull() override;

    // The root of the completed document; throws NoJSONValue when no top-level value has been
    // completed yet.
    SharingPtr<JSONValue> Result() const;

private:
    // A finished child of an open container, with its key (text in the arena) in an object.
    struct Child {
        std::unique_ptr<JSONValue> node;
        const UTF8::Unit* keyBegin = nullptr;
        const UTF8::Unit* keyEnd = nullptr;
    };
    // An open container: its kind, where its children begin in the flat list, and the key waiting
    // for its value.
    struct Frame {
        JSONKind kind;
        std::size_t firstChild;
        bool keyPending = false;
        const UTF8::Unit* keyBegin = nullptr;
        const UTF8::Unit* keyEnd = nullptr;
    };

    void Open(JSONKind kind);
    void Close(JSONKind kind);
    std::unique_ptr<JSONValue> MakeArray(std::size_t firstChild);
    std::unique_ptr<JSONValue> MakeObject(std::size_t firstChild);
    UStringRef<UTF8> KeyOf(const Child& child) const;
    // Whether the children at positions `a` and `b` have the same key.
    bool SameKey(std::size_t a, std::size_t b) const;
    // Places a finished value: as the root, or as the next child of the innermost container.
    void Add(std::unique_ptr<JSONValue> node);
    // The arena of the document being built, made on first use.
    JSONNodeArena& Arena();
    void LeaveArena() noexcept;

    // The text of the string or key being read, gathered in the arena as its pieces come.
    const UTF8::Unit* text_ = nullptr;
    std::size_t textSize_ = 0;
    void ForgetText() noexcept {
        text_ = nullptr;
        textSize_ = 0;
    }
    // The text read since the string or key began (placed in the arena even when empty); the
    // next one starts afresh.
    UStringRef<UTF8> TakeText();
    std::vector<Frame> frames_;
    std::vector<Child> children_;
    // Positions of the children of the object being made, in key order.
    std::vector<std::size_t> order_;
    // The key order of a recent small object, one for each number of members modulo the slots:
    // an object with the same keys in the same sequence (the records of an array, mostly) takes
    // its order without sorting.
    struct KnownOrder {
        std::string keys;               // the keys one after another
        std::vector<std::size_t> ends;  // where each key ends in `keys`
        std::vector<std::size_t> order; // positions of the members that stay, from 0, in key order
    };
    static constexpr std::size_t knownOrderMembers = 64;
    std::array<KnownOrder, 8> knownOrders_;
    // Whether the `count` children from `firstChild` on have the keys of `known`, in sequence.
    bool HasKnownKeys(const KnownOrder& known, std::size_t firstChild, std::size_t count) const;
    SharingPtr<JSONValue> root_;
    bool complete_ = false;
    // Where this document's nodes live; each node holds the arena too, so a finished tree
    // outlives the maker.
    JSONNodeArena* arena_ = nullptr;
};
