// The nodes of a JSON tree. A document is a tree of heap nodes held through SharingPtr handles:
// one node class per JSON kind (integers split into a signed and an unsigned kind), the visitor
// interface, the typed accessors (JSONValueGet) and deep equality. Nodes made with new live on the
// heap one by one; those of a parsed document live together in its JSONNodeArena, with the child
// arrays of its containers, and the arena lasts as long as any of them.
//
// Trees may be arbitrarily deep: destruction and equality walk them with explicit work lists on
// the heap, never by recursion, so a document nested a million levels deep costs memory, not
// call stack.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/threads/SharingPtr.h"
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/formats/json/JSONNodeArena.h"
#include "foundation/formats/json/NullOrConstRef.h"
#include "foundation/text/strings/CopiedUString.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

class JSONString;
class JSONInteger;
class JSONUnsignedInteger;
class JSONFloat;
class JSONBool;
class JSONNull;
class JSONArray;
class JSONObject;
class JSONTreeDismantler;

// The kind of a node; each concrete node class names its own as `kind`.
enum class JSONKind : std::uint8_t {
    String,
    Integer,
    UnsignedInteger,
    Float,
    Bool,
    Null,
    Array,
    Object,
};

// One operation per kind; JSONValue::Accept calls exactly one of them.
class JSONVisitor {
public:
    virtual ~JSONVisitor() = default;
    virtual void Visit(const JSONString&) = 0;
    virtual void Visit(const JSONInteger&) = 0;
    virtual void Visit(const JSONUnsignedInteger&) = 0;
    virtual void Visit(const JSONFloat&) = 0;
    virtual void Visit(const JSONBool&) = 0;
    virtual void Visit(const JSONNull&) = 0;
    virtual void Visit(const JSONArray&) = 0;
    virtual void Visit(const JSONObject&) = 0;
};

class JSONValue {
public:
    JSONValue(const JSONValue&) = delete;
    JSONValue& operator=(const JSONValue&) = delete;
    virtual ~JSONValue() = default;

    virtual void Accept(JSONVisitor& visitor) const = 0;
    // optional: false for every kind but the null node, which says true.
    virtual bool IsNull() const { return false; }
    // optional: false for every kind but the object, which says true.
    virtual bool IsObject() const { return false; }
    // optional: false for every kind but the array, which says true.
    virtual bool IsArray() const { return false; }
    // Appends to an array; every other kind throws CannotAddJSONValue and stays unchanged.
    virtual void AddValue(SharingPtr<JSONValue> value);
    // Inserts into an object; every other kind throws CannotAddJSONPair and stays unchanged.
    virtual void AddPair(CopiedUString<UTF8> key, SharingPtr<JSONValue> value);

    JSONKind Kind() const { return kind_; }

    // Nodes made with new come from the heap, one by one; the tree builder places them in its
    // document's arena instead. Deleting a node gives its memory back to wherever it came from.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, JSONNodeArena& arena);
    static void operator delete(void* node) noexcept;
    // Used only when a constructor throws in the arena.
    static void operator delete(void* node, JSONNodeArena& arena) noexcept;

protected:
    explicit JSONValue(JSONKind kind) : kind_(kind) {}

private:
    const JSONKind kind_;
};

// The decoded content of a JSON string: no quotes, no escapes; any byte, NUL included.
class JSONString final : public JSONValue {
public:
    static constexpr JSONKind kind = JSONKind::String;
    // A copy of `text`.
    explicit JSONString(UStringRef<UTF8> text);
    ~JSONString() override;
    void Accept(JSONVisitor& visitor) const override { visitor.Visit(*this); }
    UStringRef<UTF8> Text() const { return UStringRef<UTF8>(begin_, end_); }

private:
    friend class JSONValueMaker;
    struct KeptElsewhere {};
    // Refers to `text`, which the caller keeps alive as long as the node (the tree builder's
    // arena does).
    JSONString(KeptElsewhere, UStringRef<UTF8> text)
        : JSONValue(kind), begin_(text.begin()), end_(text.end()), owned_(false) {}

    const UTF8::Unit* begin_;
    const UTF8::Unit* end_;
    // Whether begin_ is a heap copy of this node's own.
    bool owned_;
};

class JSONInteger final : public JSONValue {
public:
    static constexpr JSONKind kind = JSONKind::Integer;
    explicit JSONInteger(long long value) : JSONValue(kind), value_(value) {}
    void Accept(JSONVisitor& visitor) const override { visitor.Visit(*this); }
    long long Value() const { return value_; }

private:
    long long value_;
};

// A kind of its own: a JSONInteger accessor does not match it.
class JSONUnsignedInteger final : public JSONValue {
public:
    static constexpr JSONKind kind = JSONKind::UnsignedInteger;
    explicit JSONUnsignedInteger(unsigned long long value) : JSONValue(kind), value_(value) {}
    void Accept(JSONVisitor& visitor) const override { visitor.Visit(*this); }
    unsigned long long Value() const { return value_; }

private:
    unsigned long long value_;
};

// Held in the widest floating type; values that come from the parser carry double precision.
class JSONFloat final : public JSONValue {
public:
    static constexpr JSONKind kind = JSONKind::Float;
    explicit JSONFloat(long double value) : JSONValue(kind), value_(value) {}
    void Accept(JSONVisitor& visitor) const override { visitor.Visit(*this); }
    long double Value() const { return value_; }

private:
    long double value_;
};

class JSONBool final : public JSONValue {
public:
    static constexpr JSONKind kind = JSONKind::Bool;
    explicit JSONBool(bool value) : JSONValue(kind), value_(value) {}
    void Accept(JSONVisitor& visitor) const override { visitor.Visit(*this); }
    bool Value() const { return value_; }

private:
    bool value_;
};

class JSONNull final : public JSONValue {
public:
    static constexpr JSONKind kind = JSONKind::Null;
    JSONNull() : JSONValue(kind) {}
    void Accept(JSONVisitor& visitor) const override { visitor.Visit(*this); }
    bool IsNull() const override { return true; }
};

// Byte-wise order of UTF-8 texts: lexicographic over unsigned bytes, a proper prefix first.
inline bool JSONKeyLess(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    const std::size_t common = std::min(a.SizeInUnits(), b.SizeInUnits());
    const int order = common ? std::memcmp(a.begin(), b.begin(), common) : 0;
    return order < 0 || (order == 0 && a.SizeInUnits() < b.SizeInUnits());
}

// The key of an object member: the bytes of a JSON string, any byte, NUL included. A key made
// from a text holds its own heap copy (none for the empty key); copying a key copies its bytes.
// The keys of a parsed document refer to text in the document's arena, which each of its nodes
// keeps alive, so they cost neither an allocation nor room for a short text inside the member.
class JSONMemberKey {
public:
    JSONMemberKey() noexcept : begin_(noText), sizeAndOwner_(0) {}
    // A copy of `text`.
    explicit JSONMemberKey(UStringRef<UTF8> text) : JSONMemberKey() { CopyFrom(text); }
    JSONMemberKey(const JSONMemberKey& other) : JSONMemberKey() { CopyFrom(other.Ref()); }
    JSONMemberKey(JSONMemberKey&& other) noexcept
        : begin_(other.begin_), sizeAndOwner_(other.sizeAndOwner_) {
        other.Forget();
    }
    JSONMemberKey& operator=(const JSONMemberKey& other) {
        JSONMemberKey copy(other);
        return *this = std::move(copy);
    }
    JSONMemberKey& operator=(JSONMemberKey&& other) noexcept {
        if (&other == this) return *this;
        Free();
        begin_ = other.begin_;
        sizeAndOwner_ = other.sizeAndOwner_;
        other.Forget();
        return *this;
    }
    ~JSONMemberKey() { Free(); }

    const UTF8::Unit* begin() const noexcept { return begin_; }
    const UTF8::Unit* end() const noexcept { return begin_ + SizeInUnits(); }
    std::size_t SizeInUnits() const noexcept { return sizeAndOwner_ >> 1; }
    bool IsEmpty() const noexcept { return SizeInUnits() == 0; }
    // A view of the key, valid as long as the key.
    UStringRef<UTF8> Ref() const noexcept { return UStringRef<UTF8>(begin_, end()); }
    operator UStringRef<UTF8>() const noexcept { return Ref(); }

private:
    friend class JSONValueMaker;
    struct KeptElsewhere {};
    // Refers to `text`, which the caller keeps alive as long as the key (the tree builder's arena
    // does).
    JSONMemberKey(KeptElsewhere, UStringRef<UTF8> text) noexcept
        : begin_(text.begin()), sizeAndOwner_(text.SizeInUnits() << 1) {}

    static constexpr UTF8::Unit noText[1] = {0};

    void CopyFrom(UStringRef<UTF8> text) {
        const std::size_t size = text.SizeInUnits();
        if (size == 0) return;
        auto* copy = new UTF8::Unit[size];
        std::memcpy(copy, text.begin(), size);
        begin_ = copy;
        sizeAndOwner_ = size << 1 | 1;
    }
    void Free() noexcept {
        if (sizeAndOwner_ & 1) delete[] begin_;
    }
    void Forget() noexcept {
        begin_ = noText;
        sizeAndOwner_ = 0;
    }

    const UTF8::Unit* begin_;
    // The size in bytes, shifted up by one; the lowest bit tells whether begin_ is this key's own
    // heap copy. One word for both keeps a member at four words.
    std::size_t sizeAndOwner_;
};

// The allocator of the child arrays of containers. By default it takes from the heap. The tree
// builder makes the children of a parsed container in its document's arena, where the array is
// never freed on its own but with the arena; such an array is moved to the heap before it would
// have to grow, so that only the builder ever takes room from an arena.
template <class T>
class JSONChildAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    JSONChildAllocator() noexcept = default;
    explicit JSONChildAllocator(JSONNodeArena* arena) noexcept : arena_(arena) {}
    template <class U>
    JSONChildAllocator(const JSONChildAllocator<U>& other) noexcept : arena_(other.Arena()) {}

    T* allocate(std::size_t count) {
        if (!arena_) return std::allocator<T>().allocate(count);
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(arena_->AllocateChildren(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* children, std::size_t count) noexcept {
        if (!arena_) std::allocator<T>().deallocate(children, count);
    }
    // A copy of a container's children lives on the heap.
    JSONChildAllocator select_on_container_copy_construction() const noexcept { return {}; }

    // The arena the arrays come from; null for the heap.
    JSONNodeArena* Arena() const noexcept { return arena_; }

    template <class U>
    bool operator==(const JSONChildAllocator<U>& other) const noexcept {
        return arena_ == other.Arena();
    }

private:
    JSONNodeArena* arena_ = nullptr;
};

// Members with unique keys, iterated in byte order of the keys (never in insertion order). The
// members are kept in one array sorted by key, so that lookup is a binary search; a parsed object
// keeps its array in its document's arena.
class JSONObject final : public JSONValue {
public:
    static constexpr JSONKind kind = JSONKind::Object;
    using Member = std::pair<JSONMemberKey, SharingPtr<JSONValue>>;
    using Members = std::vector<Member, JSONChildAllocator<Member>>;
    using const_iterator = Members::const_iterator;

    JSONObject() : JSONValue(kind) {}
    ~JSONObject() override;

    void Accept(JSONVisitor& visitor) const override { visitor.Visit(*this); }
    bool IsObject() const override { return true; }
    // A key already present keeps its place and takes the new value: the last value given wins.
    // A new key is inserted in its place in the order, in time linear in the object's size.
    void AddPair(CopiedUString<UTF8> key, SharingPtr<JSONValue> value) override;

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    const_iterator begin() const { return members_.begin(); }
    const_iterator end() const { return members_.end(); }
    // The member with exactly the bytes of `key`; end() when there is none.
    const_iterator find(UStringRef<UTF8> key) const;

private:
    friend class JSONTreeDismantler;
    friend class JSONValueMaker;
    // Takes over members that are already in ascending key order with unique keys.
    explicit JSONObject(Members&& sortedMembers)
        : JSONValue(kind), members_(std::move(sortedMembers)) {}

    Members members_;
};

// Elements in insertion order.
class JSONArray final : public JSONValue {
public:
    static constexpr JSONKind kind = JSONKind::Array;
    using Elements = std::vector<SharingPtr<JSONValue>, JSONChildAllocator<SharingPtr<JSONValue>>>;
    using const_iterator = Elements::const_iterator;

    JSONArray() : JSONValue(kind) {}
    // Takes over elements built elsewhere.
    explicit JSONArray(Elements&& elements) : JSONValue(kind), elements_(std::move(elements)) {}
    ~JSONArray() override;

    void Accept(JSONVisitor& visitor) const override { visitor.Visit(*this); }
    bool IsArray() const override { return true; }
    // Appends the handle: the node is shared, not copied.
    void AddValue(SharingPtr<JSONValue> value) override;

    std::size_t size() const { return elements_.size(); }
    bool empty() const { return elements_.empty(); }
    const_iterator begin() const { return elements_.begin(); }
    const_iterator end() const { return elements_.end(); }
    // The element at `index`, which must be below size().
    const SharingPtr<JSONValue>& operator[](std::size_t index) const { return elements_[index]; }

private:
    friend class JSONTreeDismantler;
    Elements elements_;
};

// Typed access to a node whose kind the reader expects.
struct JSONValueGet {
    // The node as a T when it is exactly of kind T, else nothing.
    template <class T>
    static NullOrConstRef<T> TryGet(const JSONValue& value) {
        if (value.Kind() != T::kind) return {};
        return NullOrConstRef<T>(static_cast<const T&>(value));
    }
    // The node as a T; JSONTypeMismatch when it is of another kind.
    template <class T>
    static const T& Get(const JSONValue& value) {
        if (value.Kind() != T::kind) throw JSONTypeMismatch();
        return static_cast<const T&>(value);
    }
    // As above for the node of a handle; an empty handle is of no kind (JSONTypeMismatch).
    template <class T>
    static const T& Get(const SharingPtr<JSONValue>& value) {
        if (!value) throw JSONTypeMismatch();
        return Get<T>(*value);
    }
};

template <class T>
const T& Get(const JSONValue& value) {
    return JSONValueGet::Get<T>(value);
}
template <class T>
const T& Get(const SharingPtr<JSONValue>& value) {
    return JSONValueGet::Get<T>(value);
}

// Deep equality. Nodes of different kinds are never equal (the integer 1, the unsigned integer 1
// and the float 1.0 are three unequal values); floats compare as floats (+0 equals -0, a NaN
// equals nothing); objects compare their members in key order. An empty handle equals only an
// empty handle.
bool operator==(const SharingPtr<JSONValue>& a, const SharingPtr<JSONValue>& b);
bool operator==(const JSONValue& a, const JSONValue& b);
