// The node operations: adding to arrays and objects, and the destruction of containers, which
// takes a dying tree apart with a work list instead of recursing into it.
#include "foundation/formats/json/JSONValue.h"

#include "foundation/formats/json/JSONNodeArena.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// What stands just in front of every node: where its memory came from (null: the heap). A heap
// node takes a whole alignment step in front of it, so that it stays aligned as operator new
// would align it; an arena node takes only the room of the origin itself.
struct JSONNodeOrigin {
    JSONNodeArena* arena;
};
constexpr std::size_t heapNodePrefix = JSONNodeArena::nodeAlignment;
static_assert(sizeof(JSONNodeOrigin) <= heapNodePrefix);

JSONNodeOrigin* OriginOf(void* node) {
    return static_cast<JSONNodeOrigin*>(node) - 1;
}

void* PlaceNodeBehind(void* node, JSONNodeArena* arena) {
    new (OriginOf(node)) JSONNodeOrigin{arena};
    return node;
}

// The text of an empty string: a valid address, like any other text's.
constexpr UTF8::Unit noText[1] = {0};

} // namespace

void* JSONValue::operator new(std::size_t size) {
    auto* memory = static_cast<unsigned char*>(::operator new(heapNodePrefix + size));
    return PlaceNodeBehind(memory + heapNodePrefix, nullptr);
}

void* JSONValue::operator new(std::size_t size, JSONNodeArena& arena) {
    return PlaceNodeBehind(arena.AllocateNode(size, sizeof(JSONNodeOrigin)), &arena);
}

// While a tree is taken apart on this thread, the nodes of one arena (that of the dying
// container's first child) give their references back here, to be returned in one step at the
// end. Until then the arena's count stays above zero, so nothing of it is freed early; the
// nodes released meanwhile are never touched again.
struct JSONDeferredReleases {
    JSONNodeArena* arena = nullptr;
    std::size_t count = 0;
};
thread_local JSONDeferredReleases deferredReleases;

void JSONValue::operator delete(void* node) noexcept {
    if (!node) return;
    JSONNodeOrigin* origin = OriginOf(node);
    if (origin->arena) {
        if (origin->arena == deferredReleases.arena) {
            ++deferredReleases.count;
            return;
        }
        origin->arena->Release();
        return;
    }
    ::operator delete(static_cast<unsigned char*>(node) - heapNodePrefix);
}

void JSONValue::operator delete(void* node, JSONNodeArena&) noexcept {
    JSONValue::operator delete(node);
}

void JSONValue::AddValue(SharingPtr<JSONValue>) {
    throw CannotAddJSONValue();
}

void JSONValue::AddPair(CopiedUString<UTF8>, SharingPtr<JSONValue>) {
    throw CannotAddJSONPair();
}

JSONString::JSONString(UStringRef<UTF8> text)
    : JSONValue(kind), begin_(noText), end_(noText), owned_(false) {
    const std::size_t size = text.SizeInUnits();
    if (size == 0) return;
    auto* copy = new UTF8::Unit[size];
    std::memcpy(copy, text.begin(), size);
    begin_ = copy;
    end_ = copy + size;
    owned_ = true;
}

JSONString::~JSONString() {
    if (owned_) delete[] begin_;
}

namespace {

// Before a child array kept in an arena would grow, its children move to a heap array of their
// own: only the tree builder takes room from an arena.
template <class Children>
void MoveToHeapBeforeGrowing(Children& children) {
    if (!children.get_allocator().Arena() || children.size() < children.capacity()) return;
    Children grown;
    grown.reserve(2 * children.size() + 1);
    for (auto& child : children)
        grown.push_back(std::move(child));
    children = std::move(grown);
}

} // namespace

void JSONArray::AddValue(SharingPtr<JSONValue> value) {
    MoveToHeapBeforeGrowing(elements_);
    elements_.push_back(std::move(value));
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
    auto place = LowerBound(members_, key.Ref());
    if (place != members_.end() && !JSONKeyLess(key.Ref(), place->first.Ref())) {
        place->second = std::move(value);
        return;
    }
    JSONMemberKey memberKey(key.Ref());
    const auto position = place - members_.begin();
    MoveToHeapBeforeGrowing(members_);
    members_.emplace(members_.begin() + position, std::move(memberKey), std::move(value));
}

// Destroys the children of a dying container without recursion. A child whose handle is the only
// one left would die with its handle and destroy its own children in turn; so a child container
// in that state is taken onto the work list, still whole, and emptied from the back there before
// it dies. Children that other handles still share are merely released. A container on the work
// list stays alive until it is empty, so the arena its child array may live in does too.
class JSONTreeDismantler {
public:
    template <class Children>
    static void Dismantle(Children& children) {
        if (children.empty()) return;
        // Every child was made by operator new, so its origin can be read (the container itself
        // may live anywhere).
        const JSONValue* first = Node(children.front());
        const DeferReleases deferring(first ? OriginOf(const_cast<JSONValue*>(first))->arena
                                            : nullptr);
        JSONTreeDismantler dismantler;
        while (dismantler.ReleaseLast(children))
            dismantler.EmptyDying();
    }

private:
    // Defers the releases of `arena`'s nodes on this thread for its lifetime, unless another
    // arena's are deferred already.
    class DeferReleases {
    public:
        explicit DeferReleases(JSONNodeArena* arena) noexcept {
            if (!arena || deferredReleases.arena) return;
            deferredReleases = JSONDeferredReleases{arena, 0};
            active_ = true;
        }
        ~DeferReleases() {
            if (!active_) return;
            const JSONDeferredReleases deferred = std::exchange(deferredReleases, {});
            if (deferred.count) deferred.arena->ReleaseMany(deferred.count);
        }
        DeferReleases(const DeferReleases&) = delete;
        DeferReleases& operator=(const DeferReleases&) = delete;

    private:
        bool active_ = false;
    };

    static const JSONValue* Node(const SharingPtr<JSONValue>& element) { return element.Get(); }
    static const JSONValue* Node(const JSONObject::Member& member) { return member.second.Get(); }
    static SharingPtr<JSONValue>& Handle(SharingPtr<JSONValue>& element) { return element; }
    static SharingPtr<JSONValue>& Handle(JSONObject::Member& member) { return member.second; }

    // Empties the containers on the work list, the last one first, dropping each once it is
    // empty.
    void EmptyDying() {
        while (!dying_.empty()) {
            JSONValue& node = *dying_.back();
            const bool released = node.Kind() == JSONKind::Array
                                      ? ReleaseLast(static_cast<JSONArray&>(node).elements_)
                                      : ReleaseLast(static_cast<JSONObject&>(node).members_);
            if (!released) dying_.pop_back();
        }
    }

    // Drops the last of `children`, putting it on the work list first when it is a container
    // whose last handle this is; false when there are no children left.
    template <class Children>
    bool ReleaseLast(Children& children) {
        const std::size_t count = children.size();
        if (count == 0) return false;
        // The nodes lie apart from the array: the one taken a few steps later is fetched now.
        if (count > lookAhead) __builtin_prefetch(Node(children[count - 1 - lookAhead]));
        SharingPtr<JSONValue>& child = Handle(children.back());
        // Only containers have children to save; the owner count is asked only of them.
        const JSONKind kind = child ? child->Kind() : JSONKind::Null;
        if ((kind == JSONKind::Array || kind == JSONKind::Object) && child.Alone()) {
            SharingPtr<JSONValue> container = std::move(child);
            children.pop_back();
            dying_.push_back(std::move(container));
            return true;
        }
        children.pop_back();
        return true;
    }

    static constexpr std::size_t lookAhead = 4;
    std::vector<SharingPtr<JSONValue>> dying_;
};

JSONArray::~JSONArray() {
    JSONTreeDismantler::Dismantle(elements_);
}

JSONObject::~JSONObject() {
    JSONTreeDismantler::Dismantle(members_);
}
