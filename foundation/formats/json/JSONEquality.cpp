// Deep equality of JSON trees. The pairs of nodes still to compare wait on a work list, so the
// depth of a tree never reaches the call stack.
#include "foundation/formats/json/JSONValue.h"

#include <utility>
#include <vector>

namespace {

using NodePair = std::pair<const JSONValue*, const JSONValue*>;

// Compares bytes, with no Unicode normalisation. The test for zero size keeps memcmp away from
// empty views, whose pointers may be null, which it does not allow even for a length of 0.
bool SameText(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    return a.SizeInUnits() == b.SizeInUnits() &&
           (a.SizeInUnits() == 0 || std::memcmp(a.begin(), b.begin(), a.SizeInUnits()) == 0);
}

// The casts are unchecked: the caller must already know that both nodes are of the kind T stands
// for.
template <class T>
bool SameValue(const JSONValue& a, const JSONValue& b) {
    return static_cast<const T&>(a).Value() == static_cast<const T&>(b).Value();
}

// Holds plain pointers and owns no node, so both trees must stay alive and unchanged during the
// comparison. A mismatch leaves pairs on the list, hence a fresh object for each comparison.
class DeepComparison {
public:
    bool Equal(const JSONValue* a, const JSONValue* b) {
        pending_.emplace_back(a, b);
        while (!pending_.empty()) {
            // The pair is copied, not referenced, because pop_back destroys the original and
            // Shallow may make the vector reallocate.
            const auto [x, y] = pending_.back();
            pending_.pop_back();
            if (!Shallow(x, y)) return false;
        }
        return true;
    }

private:
    // Compares the two nodes themselves; the children of containers are queued.
    bool Shallow(const JSONValue* a, const JSONValue* b) {
        // Two missing nodes are equal; a missing one never equals a real one, not even a JSON
        // null.
        if (!a || !b) return a == b;
        // Kinds are not converted: an Integer 1 differs from an UnsignedInteger 1. The casts below
        // rely on this check.
        if (a->Kind() != b->Kind()) return false;
        switch (a->Kind()) {
        case JSONKind::Null:
            return true;
        case JSONKind::String:
            return SameText(static_cast<const JSONString&>(*a).Text(),
                            static_cast<const JSONString&>(*b).Text());
        case JSONKind::Integer:
            return SameValue<JSONInteger>(*a, *b);
        case JSONKind::UnsignedInteger:
            return SameValue<JSONUnsignedInteger>(*a, *b);
        case JSONKind::Float:
            return SameValue<JSONFloat>(*a, *b);
        case JSONKind::Bool:
            return SameValue<JSONBool>(*a, *b);
        case JSONKind::Array:
            return QueueElements(static_cast<const JSONArray&>(*a),
                                 static_cast<const JSONArray&>(*b));
        case JSONKind::Object:
            return QueueMembers(static_cast<const JSONObject&>(*a),
                                static_cast<const JSONObject&>(*b));
        }
        return false;
    }

    bool QueueElements(const JSONArray& a, const JSONArray& b) {
        // Equal sizes also make b[i] valid for each index of a.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            pending_.emplace_back(a[i].Get(), b[i].Get());
        return true;
    }

    bool QueueMembers(const JSONObject& a, const JSONObject& b) {
        if (a.size() != b.size()) return false;
        // Members are paired by position in iteration order, so keys must match place by place.
        // The size check above lets the end of a stop both iterators.
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
            if (!SameText(x->first.Ref(), y->first.Ref())) return false;
            pending_.emplace_back(x->second.Get(), y->second.Get());
        }
        return true;
    }

    std::vector<NodePair> pending_;
};

} // namespace

// Two handles without a node compare equal here.
bool operator==(const SharingPtr<JSONValue>& a, const SharingPtr<JSONValue>& b) {
    return DeepComparison().Equal(a.Get(), b.Get());
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    return DeepComparison().Equal(&a, &b);
}
