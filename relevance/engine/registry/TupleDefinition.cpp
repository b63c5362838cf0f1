// Tuple types: their names, their cast to string and the set-up of their comparisons.
#include "relevance/engine/registry/TupleDefinition.h"

#include "relevance/engine/registry/TupleStringBuilder.h"

#include <cstddef>
#include <memory>
#include <new>

namespace {

// A tuple value only points at its members, so destroying one has nothing to release.
void NoDestructor(const void*) {}

// The string that a member's string cast makes, destroyed when this object goes.
class CastText {
public:
    CastText(const UnaryAccessor& cast, const void* operand) {
        // The cast constructs its string in the raw storage. If it throws, this constructor has
        // not finished, so the destructor does not run on a string that was never made.
        cast.CallGetter(storage, operand);
        value = std::launder(reinterpret_cast<inspector_string*>(storage));
    }
    ~CastText() { std::destroy_at(value); }
    CastText(const CastText&) = delete;
    CastText& operator=(const CastText&) = delete;

    UStringRef<UTF8> Text() const { return value->Text(); }

private:
    alignas(inspector_string) std::byte storage[sizeof(inspector_string)];
    inspector_string* value = nullptr;
};

// The string cast of `type` that a cast to string would call; null when it has none or when it
// is blacklisted: the tuple then has no cast to string either.
const UnaryAccessor* StringCast(const GuardType& type) {
    // Only the nearest cast is considered: when it is blacklisted, no other one is tried in its
    // place.
    const CastDefinition* definition = type.NearestCast(ConstData("string"));
    return definition != nullptr && !definition->blacklisted ? definition->accessor : nullptr;
}

} // namespace

std::string TupleTypeName(ConstData first, ConstData rest) {
    std::string name = "( ";
    AppendBytes(name, first);
    if (rest.IsEmpty()) {
        name += " )";
        return name;
    }
    // The closing parenthesis comes from the rest's name. "integer" with the rest "( string )"
    // gives "( integer, " and then "string )", which makes "( integer, string )".
    name += ", ";
    AppendBytes(name,
                rest.StartsWith(ConstData("( ")) ? ConstData(rest.begin() + 2, rest.end()) : rest);
    return name;
}

// The name is declared before the type, so it is complete when the type's initializer takes its
// characters. The value size adds one node to the rest's size, so it grows by one TupleNode with
// each member.
TupleDefinition::TupleDefinition(const GuardType& first, const GuardType& rest,
                                 const GuardType* stringType, const GuardType* booleanType)
    : name(TupleTypeName(first.NameData(), rest.NameData())),
      type(name.c_str(), nullptr, rest.ValueSize() + sizeof(TupleNode), &NoDestructor, nullptr),
      stringType(stringType), booleanType(booleanType) {
    type.SetTupleMembers(&first, &rest);
}

void TupleDefinition::LinkToNewFunctions() {
    SetUpCastToString();
    if (booleanType == nullptr) return;
    equal.SetUp(type, *booleanType);
    less.SetUp(type, *booleanType);
    lessOrEqual.SetUp(type, *booleanType);
}

void TupleDefinition::SetUpCastToString() {
    // Cast results are built in storage for an inspector_string, which "string" must be.
    if (castSetUp || stringType == nullptr || stringType->ValueSize() != sizeof(inspector_string))
        return;
    const GuardType& first = *type.FirstMemberType();
    const GuardType& rest = *type.RestType();
    const UnaryAccessor* restAccessor = nullptr;
    // With no tuple behind it, restAccessor stays null, which CastToString reads as the end of the
    // members.
    if (rest.IsTuple()) {
        restAccessor = StringCast(rest);
        // CastText reads each result as an inspector_string, so a cast giving another type cannot
        // be used.
        if (restAccessor == nullptr || restAccessor->resultType != stringType) return;
    }
    const UnaryAccessor* firstAccessor = StringCast(first);
    if (firstAccessor == nullptr || firstAccessor->resultType != stringType) return;
    // Reached only when both casts are known to fit. An earlier return leaves the fields and
    // castSetUp untouched, so a later call can start afresh.
    firstCast = firstAccessor;
    restCast = restAccessor;
    ownCast.resultType = stringType;
    ownCast.fingerprint = &DependsOnlyOnParameters;
    ownCast.function = &GenericCastToString;
    ownCast.userData = this;
    ownCast.operandType = &type;
    // The table points at ownCast, and ownCast points at this definition, so both rely on the
    // object staying in place.
    castTable[0] = CastEntry{ConstData("string"), CastDefinition{&ownCast, false}};
    type.SetCasts(castTable);
    castSetUp = true;
}

// The storage at `out` holds no string yet: one is constructed there, and the receiver must
// destroy it, as CastText does.
void TupleDefinition::GenericCastToString(void* out, const void* value, const void* context) {
    if (out == nullptr) return;
    ::new (out) inspector_string(CastToString(*static_cast<const TupleNode*>(value),
                                              *static_cast<const TupleDefinition*>(context)));
}

inspector_string TupleDefinition::CastToString(const TupleNode& node,
                                               const TupleDefinition& definition) {
    TupleStringBuilder builder;
    {
        // The inner block destroys the first member's string before the rest is cast; the builder
        // already holds a copy of its text.
        const CastText first(*definition.firstCast, node.first);
        builder.AppendMember(first.Text());
    }
    if (definition.restCast == nullptr) return AsInspectorString(builder.Text());
    // When the rest's cast is this same function, it recurses one level per member, and the tail
    // arrives as finished tuple text.
    const CastText tail(*definition.restCast, node.rest);
    std::string text = builder.String();
    // Added directly and not through AppendMember, which would wrap a tail such as "b, c" as one
    // member. Members a, b and c thus give "a, b, c", not "a, ( b, c )".
    text += ", ";
    text.append(reinterpret_cast<const char*>(tail.Text().begin()), tail.Text().SizeInUnits());
    return AsInspectorString(EncodingCast<UStringRef<UTF8>>(text));
}
