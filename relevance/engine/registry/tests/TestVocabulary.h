// TestVocabulary: a private engine context, installed as the thread's current one, into which a
// test registers types, properties, casts and operators through the registration functions. Its
// blocks are unregistered before the context goes. StandardTypes() registers the world type and
// stand-ins for "boolean" (one byte), "integer" (std::int64_t), "string" (inspector_string) and
// "undefined", with the string casts, comparisons and minus that the tests need.
#pragma once

#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/Registration.h"
#include "relevance/engine/registry/TypeRegistry.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace testvocabulary {

// A property getter that is never called: lookups tell getters apart by their user data.
inline bool Getter(void*, const void*, const void*, void*, const void*) {
    return true;
}

// Runs T's destructor in place and leaves the storage alone, which belongs to whoever provided it.
// For std::uint8_t and std::int64_t it does nothing; for inspector_string it ends the value that a
// cast or test built there.
template <class T>
void Destroy(const void* value) {
    static_cast<const T*>(value)->~T();
}

// `out` is raw storage, so the result is built with placement new; assigning would use a string
// that does not exist yet. The caller owns the new string and has to destroy it. The value 12
// gives the text "12".
inline void IntegerToString(void* out, const void* value, const void*) {
    ::new (out) inspector_string(
        AsInspectorString(ConstData(std::to_string(*static_cast<const std::int64_t*>(value)))));
}

// Builds a second string instead of handing on the first, because the caller destroys the result
// separately from its operand.
inline void StringToString(void* out, const void* value, const void*) {
    ::new (out) inspector_string(*static_cast<const inspector_string*>(value));
}

// Writes exactly 0 or 1 into the single byte that "boolean" is registered with.
// TupleTypes::Compare relies on this: it starts from 2 and expects at most 1 afterwards.
inline void BooleanResult(void* out, bool value) {
    *static_cast<std::uint8_t*>(out) = value ? 1 : 0;
}

// `value` must point to a std::int64_t, the type behind "integer"; nothing here checks it. The
// registered operand names are what keep the pointer and the cast in step.
inline std::int64_t Integer(const void* value) {
    return *static_cast<const std::int64_t*>(value);
}

// The string comparisons below work on these bytes, so their order is that of ConstData's own
// operators.
inline ConstData Text(const void* value) {
    return static_cast<const inspector_string*>(value)->Bytes();
}

inline void IntegerEqual(void* out, const void* l, const void* r, const void*) {
    BooleanResult(out, Integer(l) == Integer(r));
}
inline void IntegerLess(void* out, const void* l, const void* r, const void*) {
    BooleanResult(out, Integer(l) < Integer(r));
}
inline void IntegerLessOrEqual(void* out, const void* l, const void* r, const void*) {
    BooleanResult(out, Integer(l) <= Integer(r));
}
inline void StringEqual(void* out, const void* l, const void* r, const void*) {
    BooleanResult(out, Text(l) == Text(r));
}
inline void StringLess(void* out, const void* l, const void* r, const void*) {
    BooleanResult(out, Text(l) < Text(r));
}
inline void StringLessOrEqual(void* out, const void* l, const void* r, const void*) {
    BooleanResult(out, Text(l) <= Text(r));
}
// Builds the result in raw storage, as the casts do: operand 5 gives -5.
inline void IntegerMinus(void* out, const void* operand, const void*) {
    ::new (out) std::int64_t(-Integer(operand));
}

} // namespace testvocabulary

// Register first, look up afterwards: the first call of Registry() or TypeNamed() links what has
// been registered so far. The returned blocks are references into this object and must not outlive
// it.
class TestVocabulary {
public:
    // Members are initialized in the order of their declaration, so `context` already holds the
    // engine context when `installed` receives its pointer.
    TestVocabulary() : context(std::make_unique<EngineContext>()), installed(context.get()) {}

    EngineContext& Context() { return *context; }
    // The registry, linked when it is not.
    TypeRegistry& Registry() { return context->GetTypeRegistry(); }
    TypeRegistry& Unvalidated() { return context->GetUnvalidatedTypeRegistry(); }

    // The linked type of `name`; throws when there is none.
    const GuardType& TypeNamed(const char* name) {
        // Tuple names such as "( integer, string )" are accepted as well as registered names.
        // Going through Registry() means the type is linked before a test looks at its casts and
        // operators.
        const GuardType* type = Registry().MutableLookup(ConstData(ConstCString(name)));
        if (type == nullptr) throw std::runtime_error(std::string("no type ") + name);
        return *type;
    }

    // A copy of `text` that lives as long as the vocabulary, for use as a registered name.
    const char* Keep(std::string text) { return names.emplace_back(std::move(text)).c_str(); }

    // `size` is the number of bytes of a value. Leaving out `destroy` registers a null destroy
    // function, enough for types such as "opaque" whose values no test builds.
    TypeRegistrationBlock& Type(const char* name, unsigned long size, const char* parent = nullptr,
                                DestroyFunction destroy = nullptr) {
        auto& block = Add(typeBlocks);
        // Register_Type takes the destroy function before the parent, the reverse of this method's
        // own parameters.
        Register_Type(&block, TypeRegistrationBlock::size, name, size, destroy, parent, nullptr);
        return block;
    }
    // Takes both size and destroy function from T, so the two cannot disagree. T must be the type
    // that the registered functions cast their pointers to: std::int64_t for "integer".
    template <class T>
    TypeRegistrationBlock& ValueType(const char* name, const char* parent = nullptr) {
        return Type(name, sizeof(T), parent, &testvocabulary::Destroy<T>);
    }

    // The getter may stay null when a test only needs the registration to mention a type, as when
    // `result` names a tuple type that linking then has to make.
    PropertyRegistrationBlock& Property(const char* singular, const char* plural, const char* index,
                                        const char* object, const char* result,
                                        PropertyGetter getter = nullptr,
                                        const void* userData = nullptr) {
        auto& block = Add(propertyBlocks);
        Register_Property(&block, PropertyRegistrationBlock::size, singular, plural, index, object,
                          result, getter, userData, nullptr);
        return block;
    }

    // `name` is what lookups ask for, `source` the operand type: ("string", "integer", "string")
    // is `integer as string`. With a null function the cast can be looked up but must not be
    // called.
    CastRegistrationBlock& Cast(const char* name, const char* source, const char* result,
                                UnaryFunction function = nullptr, const void* userData = nullptr) {
        auto& block = Add(castBlocks);
        Register_Cast(&block, CastRegistrationBlock::size, name, source, result, function, userData,
                      nullptr);
        return block;
    }

    // The operator is fixed to minus, so callers give only the operand and result types.
    UnaryOperatorRegistrationBlock& Unary(const char* operand, const char* result,
                                          UnaryFunction function = nullptr,
                                          const void* userData = nullptr) {
        auto& block = Add(unaryBlocks);
        Register_Unary_Operator(&block, UnaryOperatorRegistrationBlock::size,
                                UnaryOperatorID::minus, operand, result, function, userData,
                                nullptr);
        return block;
    }

    // Unlike Unary, this takes the operator's id. `result` need not be "boolean"; a test registers
    // a "<" giving an integer to see that tuples do not take it over.
    BinaryOperatorRegistrationBlock& Binary(BinaryOperatorID id, const char* left,
                                            const char* right, const char* result,
                                            BinaryFunction function = nullptr,
                                            const void* userData = nullptr) {
        auto& block = Add(binaryBlocks);
        Register_Binary_Operator(&block, BinaryOperatorRegistrationBlock::size, id, left, right,
                                 result, function, userData, nullptr);
        return block;
    }

    // The world, boolean, integer, string and undefined types with the casts to string of
    // integers and strings, their "=", "<" and "<=", and minus of integers.
    void StandardTypes() {
        using namespace testvocabulary;
        // One byte for the world, in keeping with the tuple size that TupleTypeLayout expects: 1 +
        // 2 * sizeof(TupleNode) for two members.
        Type("", 1);
        ValueType<std::uint8_t>("boolean");
        ValueType<std::int64_t>("integer");
        ValueType<inspector_string>("string");
        Type("undefined", 1);
        // Tuples build their own cast to string from these two. "boolean" gets none, so a tuple
        // with a boolean member has no string cast either.
        Cast("string", "integer", "string", &IntegerToString);
        // A string needs a cast to itself, or tuples with string members could not be cast.
        Cast("string", "string", "string", &StringToString);
        // The three relations are registered one by one because a tuple takes over each
        // separately: it has "<=" only when its members have "<=", whatever their "=" and "<" are.
        Binary(BinaryOperatorID::equal, "integer", "integer", "boolean", &IntegerEqual);
        Binary(BinaryOperatorID::lessThan, "integer", "integer", "boolean", &IntegerLess);
        Binary(BinaryOperatorID::lessThanOrEqual, "integer", "integer", "boolean",
               &IntegerLessOrEqual);
        // Both operands are strings here and integers above; no operator mixes the two types.
        Binary(BinaryOperatorID::equal, "string", "string", "boolean", &StringEqual);
        Binary(BinaryOperatorID::lessThan, "string", "string", "boolean", &StringLess);
        Binary(BinaryOperatorID::lessThanOrEqual, "string", "string", "boolean",
               &StringLessOrEqual);
        Unary("integer", "integer", &IntegerMinus);
    }

private:
    // A deque's emplace_back leaves the existing elements where they are, so the block addresses
    // given to the registration functions stay valid. A std::vector would move its blocks when it
    // grows.
    template <class Block>
    Block& Add(std::deque<Block>& blocks) {
        return blocks.emplace_back();
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // blocks go while the context is still installed, then the names they may point to, then
    // `installed`, and the context last.
    std::unique_ptr<EngineContext> context;
    EngineContextMaintainer installed;
    // A deque for the same reason as the blocks: a short string may keep its characters inside the
    // object, so moving it would invalidate the pointer that Keep returned.
    std::deque<std::string> names;
    std::deque<TypeRegistrationBlock> typeBlocks;
    std::deque<PropertyRegistrationBlock> propertyBlocks;
    std::deque<CastRegistrationBlock> castBlocks;
    std::deque<UnaryOperatorRegistrationBlock> unaryBlocks;
    std::deque<BinaryOperatorRegistrationBlock> binaryBlocks;
};
