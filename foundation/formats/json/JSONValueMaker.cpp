// The tree builder. A container's children are collected as plainly owned nodes and wrapped in
// shared handles only once, when the container node is made, so that no handle is ever copied
// while a document is built.
#include "foundation/formats/json/JSONValueMaker.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

// Hands a node over to the handle that a container constructs in place. Ownership passes when
// the handle is constructed, so a failure to allocate the container's slot leaves the node with
// its owner, and a failure of the handle itself deletes it (as SharingPtr does).
struct NodeHandover {
    std::unique_ptr<JSONValue>& node;
    operator JSONValue*() const { return node.release(); }
};

// The order JSONKeyLess sets, reckoned once: below 0 when `a` comes first, 0 for equal keys.
int MemberKeyOrder(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    const std::size_t common = std::min(a.SizeInUnits(), b.SizeInUnits());
    if (const int order = common ? std::memcmp(a.begin(), b.begin(), common) : 0) return order;
    return a.SizeInUnits() < b.SizeInUnits() ? -1 : a.SizeInUnits() > b.SizeInUnits() ? 1 : 0;
}

// Whether the `size` bytes at `a` and at `b` are the same; keys are short, so a plain loop.
bool SameBytes(const char* a, const UTF8::Unit* b, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<UTF8::Unit>(a[i]) != b[i]) return false;
    return true;
}

} // namespace

JSONValueMaker::~JSONValueMaker() {
    LeaveArena();
}

void JSONValueMaker::BeginDocument() {
    ForgetText();
    frames_.clear();
    children_.clear();
    root_.Reset();
    complete_ = false;
    LeaveArena();
}

JSONNodeArena& JSONValueMaker::Arena() {
    if (!arena_) arena_ = JSONNodeArena::Create();
    return *arena_;
}

void JSONValueMaker::LeaveArena() noexcept {
    if (arena_) arena_->ReleaseMaker();
    arena_ = nullptr;
}

void JSONValueMaker::Open(JSONKind kind) {
    if (frames_.empty() && complete_) throw CannotAddJSONValue();
    frames_.push_back(Frame{kind, children_.size()});
}

void JSONValueMaker::Close(JSONKind kind) {
    if (frames_.empty() || frames_.back().kind != kind || frames_.back().keyPending)
        throw NoJSONValue();
    const Frame frame = frames_.back();
    std::unique_ptr<JSONValue> node =
        kind == JSONKind::Array ? MakeArray(frame.firstChild) : MakeObject(frame.firstChild);
    children_.resize(frame.firstChild);
    frames_.pop_back();
    Add(std::move(node));
}

std::unique_ptr<JSONValue> JSONValueMaker::MakeArray(std::size_t firstChild) {
    JSONArray::Elements elements{JSONChildAllocator<SharingPtr<JSONValue>>(&Arena())};
    elements.reserve(children_.size() - firstChild);
    for (std::size_t i = firstChild; i < children_.size(); ++i)
        elements.emplace_back(NodeHandover{children_[i].node});
    return std::unique_ptr<JSONValue>(new (Arena()) JSONArray(std::move(elements)));
}

// The members are put in key order through a sorted list of child positions, so that each member
// is constructed once, in its final place. A known order holds the positions that stay already.
std::unique_ptr<JSONValue> JSONValueMaker::MakeObject(std::size_t firstChild) {
    const std::size_t count = children_.size() - firstChild;
    KnownOrder& known = knownOrders_[count % knownOrders_.size()];
    order_.clear();
    if (count > 1 && HasKnownKeys(known, firstChild, count)) {
        for (const std::size_t position : known.order)
            order_.push_back(firstChild + position);
    } else {
        for (std::size_t i = firstChild; i < children_.size(); ++i)
            order_.push_back(i);
        std::sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
            const int order = MemberKeyOrder(KeyOf(children_[a]), KeyOf(children_[b]));
            return order < 0 || (order == 0 && a < b);
        });
        // Of several members with one key the last one stays.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < order_.size(); ++i)
            if (i + 1 == order_.size() || !SameKey(order_[i], order_[i + 1]))
                order_[kept++] = order_[i];
        order_.resize(kept);
        if (count > 1 && count <= knownOrderMembers) {
            // The key ends come last: a failure to allocate on the way leaves fewer of them than
            // any object's members, so the half-made entry never matches.
            known.ends.clear();
            known.keys.clear();
            known.order.clear();
            for (std::size_t i = firstChild; i < children_.size(); ++i) {
                const UStringRef<UTF8> key = KeyOf(children_[i]);
                known.keys.append(reinterpret_cast<const char*>(key.begin()), key.SizeInUnits());
            }
            for (const std::size_t position : order_)
                known.order.push_back(position - firstChild);
            std::size_t end = 0;
            for (std::size_t i = firstChild; i < children_.size(); ++i) {
                end += KeyOf(children_[i]).SizeInUnits();
                known.ends.push_back(end);
            }
        }
    }
    JSONObject::Members members{JSONChildAllocator<JSONObject::Member>(&Arena())};
    members.reserve(order_.size());
    for (const std::size_t position : order_) {
        Child& child = children_[position];
        members.emplace_back(
            std::piecewise_construct,
            std::forward_as_tuple(JSONMemberKey(JSONMemberKey::KeptElsewhere{}, KeyOf(child))),
            std::forward_as_tuple(NodeHandover{child.node}));
    }
    return std::unique_ptr<JSONValue>(new (Arena()) JSONObject(std::move(members)));
}

bool JSONValueMaker::HasKnownKeys(const KnownOrder& known, std::size_t firstChild,
                                  std::size_t count) const {
    if (known.ends.size() != count) return false;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const UStringRef<UTF8> key = KeyOf(children_[firstChild + i]);
        const std::size_t end = known.ends[i];
        if (end - begin != key.SizeInUnits() ||
            !SameBytes(known.keys.data() + begin, key.begin(), end - begin))
            return false;
        begin = end;
    }
    return true;
}

bool JSONValueMaker::SameKey(std::size_t a, std::size_t b) const {
    return MemberKeyOrder(KeyOf(children_[a]), KeyOf(children_[b])) == 0;
}

UStringRef<UTF8> JSONValueMaker::KeyOf(const Child& child) const {
    return UStringRef<UTF8>(child.keyBegin, child.keyEnd);
}

void JSONValueMaker::Add(std::unique_ptr<JSONValue> node) {
    if (frames_.empty()) {
        if (complete_) throw CannotAddJSONValue();
        root_.Reset(node.release());
        complete_ = true;
        return;
    }
    Frame& frame = frames_.back();
    if (frame.kind == JSONKind::Array) {
        children_.push_back(Child{std::move(node)});
        return;
    }
    if (!frame.keyPending) throw NoJSONValue();
    children_.push_back(Child{std::move(node), frame.keyBegin, frame.keyEnd});
    frame.keyPending = false;
}

void JSONValueMaker::EndKey() {
    if (frames_.empty() || frames_.back().kind != JSONKind::Object) throw CannotAddJSONPair();
    Frame& frame = frames_.back();
    if (frame.keyPending) throw NoJSONValue();
    const UStringRef<UTF8> key = TakeText();
    frame.keyBegin = key.begin();
    frame.keyEnd = key.end();
    frame.keyPending = true;
}

void JSONValueMaker::EndString() {
    const UStringRef<UTF8> text = TakeText();
    Add(std::unique_ptr<JSONValue>(new (Arena()) JSONString(JSONString::KeptElsewhere{}, text)));
}

void JSONValueMaker::Receive(const UStringRef<UTF8>& piece) {
    if (piece.IsEmpty()) return;
    JSONNodeArena& arena = Arena();
    text_ = text_ ? arena.AppendText(text_, textSize_, piece.begin(), piece.SizeInUnits())
                  : arena.CopyText(piece.begin(), piece.SizeInUnits());
    textSize_ += piece.SizeInUnits();
}

UStringRef<UTF8> JSONValueMaker::TakeText() {
    if (!text_) text_ = Arena().CopyText(nullptr, 0);
    const UStringRef<UTF8> text(text_, text_ + textSize_);
    ForgetText();
    return text;
}

void JSONValueMaker::ReceiveInteger(long long value) {
    Add(std::unique_ptr<JSONValue>(new (Arena()) JSONInteger(value)));
}

void JSONValueMaker::ReceiveUnsignedInteger(unsigned long long value) {
    Add(std::unique_ptr<JSONValue>(new (Arena()) JSONUnsignedInteger(value)));
}

void JSONValueMaker::ReceiveFloatingPoint(long double value) {
    Add(std::unique_ptr<JSONValue>(new (Arena()) JSONFloat(value)));
}

void JSONValueMaker::ReceiveBool(bool value) {
    Add(std::unique_ptr<JSONValue>(new (Arena()) JSONBool(value)));
}

void JSONValueMaker::ReceiveNull() {
    Add(std::unique_ptr<JSONValue>(new (Arena()) JSONNull()));
}

SharingPtr<JSONValue> JSONValueMaker::Result() const {
    if (!complete_) throw NoJSONValue();
    return root_;
}
