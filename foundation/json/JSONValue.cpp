// The node operations: adding to arrays and objects, and the destruction of containers, which
// takes a dying tree apart with a work list instead of recursing into it.
#include "foundation/json/JSONValue.h"

#include <utility>

void JSONValue::AddValue(SharingPtr<JSONValue>) {
    throw CannotAddJSONValue();
}

void JSONValue::AddPair(CopiedUString<UTF8>, SharingPtr<JSONValue>) {
    throw CannotAddJSONPair();
}

JSONString::JSONString(UStringRef<UTF8> text) : JSONValue(kind), text_(MakeUString(text)) {}

void JSONArray::AddValue(SharingPtr<JSONValue> value) {
    elements_.push_back(value);
}

void JSONObject::AddPair(CopiedUString<UTF8> key, SharingPtr<JSONValue> value) {
    auto [place, inserted] = members_.try_emplace(std::move(key), value);
    if (!inserted) place->second = value;
}

// Destroys the children of a dying container without recursion. A child whose handle is the only
// one left would die with its handle and destroy its own children in turn; so before its handle
// is dropped, its children are moved out onto the work list, and the child dies empty. Children
// that other handles still share are merely released.
class JSONTreeDismantler {
public:
    template <class Children>
    static void Dismantle(Children& children) {
        if (children.empty()) return;
        JSONTreeDismantler dismantler;
        dismantler.Add(std::move(children));
        dismantler.Run();
    }

private:
    void Add(JSONArray::Elements&& elements) {
        if (!elements.empty()) arrays_.push_back(std::move(elements));
    }
    void Add(JSONObject::Members&& members) {
        if (!members.empty()) objects_.push_back(std::move(members));
    }

    void Run() {
        for (;;) {
            if (!arrays_.empty()) {
                ReleaseLast(arrays_.back());
            } else if (!objects_.empty()) {
                ReleaseFirst(objects_.back());
            } else {
                return;
            }
        }
    }

    void ReleaseLast(JSONArray::Elements& elements) {
        if (elements.empty()) {
            arrays_.pop_back();
            return;
        }
        Release(elements.back(), [&] { elements.pop_back(); });
    }
    void ReleaseFirst(JSONObject::Members& members) {
        if (members.empty()) {
            objects_.pop_back();
            return;
        }
        Release(members.begin()->second, [&] { members.erase(members.begin()); });
    }

    // Empties `child`'s node when this handle is its last owner, then drops the handle with
    // `drop`. The orphaned children join the work list only after the drop, since adding them may
    // move the container that `child` lives in.
    template <class Drop>
    void Release(SharingPtr<JSONValue>& child, Drop drop) {
        JSONArray::Elements elements;
        JSONObject::Members members;
        if (child && child.Alone()) {
            if (child->Kind() == JSONKind::Array)
                elements = std::move(static_cast<JSONArray&>(*child).elements_);
            else if (child->Kind() == JSONKind::Object)
                members = std::move(static_cast<JSONObject&>(*child).members_);
        }
        drop();
        Add(std::move(elements));
        Add(std::move(members));
    }

    std::vector<JSONArray::Elements> arrays_;
    std::vector<JSONObject::Members> objects_;
};

JSONArray::~JSONArray() {
    JSONTreeDismantler::Dismantle(elements_);
}

JSONObject::~JSONObject() {
    JSONTreeDismantler::Dismantle(members_);
}
