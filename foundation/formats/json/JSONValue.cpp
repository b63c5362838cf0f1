// The node operations: adding to arrays and objects, and the destruction of containers, which
// takes a dying tree apart with a work list instead of recursing into it.
#include "foundation/formats/json/JSONValue.h"

#include <algorithm>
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

namespace {

// The first member of the sorted `members` whose key is not below `key`.
template <class Members>
auto LowerBound(Members& members, UStringRef<UTF8> key) {
    return std::lower_bound(members.begin(), members.end(), key,
                            [](const JSONObject::Member& member, UStringRef<UTF8> wanted) {
                                return JSONKeyLess(member.first.Ref(), wanted);
                            });
}

} // namespace

JSONObject::const_iterator JSONObject::find(UStringRef<UTF8> key) const {
    const auto place = LowerBound(members_, key);
    if (place == members_.end() || JSONKeyLess(key, place->first.Ref())) return members_.end();
    return place;
}

void JSONObject::AddPair(CopiedUString<UTF8> key, SharingPtr<JSONValue> value) {
    const auto place = LowerBound(members_, key.Ref());
    if (place != members_.end() && !JSONKeyLess(key.Ref(), place->first.Ref())) {
        place->second = value;
        return;
    }
    members_.emplace(place, std::move(key), value);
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
                ReleaseLast(objects_.back());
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
    void ReleaseLast(JSONObject::Members& members) {
        if (members.empty()) {
            objects_.pop_back();
            return;
        }
        Release(members.back().second, [&] { members.pop_back(); });
    }

    // Empties `child`'s node when this handle is its last owner, then drops the handle with
    // `drop`. The orphaned children join the work list only after the drop, since adding them may
    // move the container that `child` lives in.
    template <class Drop>
    void Release(SharingPtr<JSONValue>& child, Drop drop) {
        JSONArray::Elements elements;
        JSONObject::Members members;
        // Only containers have children to save; the owner count is asked only of them.
        const JSONKind kind = child ? child->Kind() : JSONKind::Null;
        if (kind == JSONKind::Array && child.Alone())
            elements = std::move(static_cast<JSONArray&>(*child).elements_);
        else if (kind == JSONKind::Object && child.Alone())
            members = std::move(static_cast<JSONObject&>(*child).members_);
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
