// PropertyPointer: one recorded use in the inspector catalogue's maps: a property phrase or cast
// name, a unary operator, or a binary operator with the type of its other operand. Entries own
// copies of their text, since expression trees do not outlive their question. Text orders
// byte-wise (unsigned bytes, a proper prefix first), as std::string does.
//
// PropertyCreation pairs an entry with the type name of the thing it applies to; the creations
// maps hold these under the result type.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/UnaryOperatorID.h"
#include "relevance/engine/syntax/BinaryOperatorID.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>

class PropertyPointer {
public:
    virtual ~PropertyPointer() = default;
    // Entries of one kind order among themselves; entries of different kinds order by kind, so
    // that a mixed set would still be well-ordered.
    virtual bool operator<(const PropertyPointer* other) const = 0;

protected:
    enum class Kind { Text, UnaryOperator, BinaryOperator };
    virtual Kind EntryKind() const = 0;
    bool KindLess(const PropertyPointer* other) const { return EntryKind() < other->EntryKind(); }
};

// A property phrase or a cast name.
class PropertyPointerConstData : public PropertyPointer {
public:
    explicit PropertyPointerConstData(ConstData text)
        : text(reinterpret_cast<const char*>(text.begin()), text.Size()) {}
    bool operator<(const PropertyPointer* other) const override;
    const std::string& Text() const { return text; }

private:
    // optional: each kind of entry names its own kind, which the dump sorts and prints by
    Kind EntryKind() const override { return Kind::Text; }
    std::string text;
};

class PropertyPointerUnaryOperator : public PropertyPointer {
public:
    explicit PropertyPointerUnaryOperator(UnaryOperatorID id) : id(id) {}
    bool operator<(const PropertyPointer* other) const override;
    UnaryOperatorID Id() const { return id; }

private:
    // optional: each kind of entry names its own kind, which the dump sorts and prints by
    Kind EntryKind() const override { return Kind::UnaryOperator; }
    UnaryOperatorID id;
};

// A binary operator and the type name of its other operand; orders by the name, then the id.
class PropertyPointerBinaryOperator : public PropertyPointer {
public:
    PropertyPointerBinaryOperator(BinaryOperatorID id, std::string_view otherType)
        : id(id), otherType(otherType) {}
    bool operator<(const PropertyPointer* other) const override;
    BinaryOperatorID Id() const { return id; }
    const std::string& OtherType() const { return otherType; }

private:
    // optional: each kind of entry names its own kind, which the dump sorts and prints by
    Kind EntryKind() const override { return Kind::BinaryOperator; }
    BinaryOperatorID id;
    std::string otherType;
};

// Orders entries by their own operator<; takes owning and plain pointers alike, so that a set
// can be searched with an entry built on the stack.
struct PropertyPointerComp {
    using is_transparent = void;
    static const PropertyPointer* Get(const PropertyPointer* p) { return p; }
    static const PropertyPointer* Get(const std::unique_ptr<PropertyPointer>& p) { return p.get(); }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return *Get(a) < Get(b);
    }
};

using PropertyPointerSet = std::set<std::unique_ptr<PropertyPointer>, PropertyPointerComp>;

// An entry with the type name it applies to.
struct PropertyCreation {
    std::string typeName;
    std::unique_ptr<PropertyPointer> entry;
};

// The borrowed form of PropertyCreation, for lookups.
struct PropertyCreationRef {
    std::string_view typeName;
    const PropertyPointer* entry;
};

// Orders creations by type name (byte-wise), then by entry.
struct PropertyCreationsComp {
    using is_transparent = void;
    static PropertyCreationRef Get(const PropertyCreation& c) {
        return {c.typeName, c.entry.get()};
    }
    static PropertyCreationRef Get(const PropertyCreationRef& c) { return c; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const PropertyCreationRef left = Get(a);
        const PropertyCreationRef right = Get(b);
        if (const int order = left.typeName.compare(right.typeName); order != 0) return order < 0;
        return PropertyPointerComp()(left.entry, right.entry);
    }
};

using PropertyCreationSet = std::set<PropertyCreation, PropertyCreationsComp>;
