// Tuple types at work: their values as chains of TupleNodes, their cast to string and their
// comparisons, built from the members' own casts and comparisons.
#include "TestVocabulary.h"

#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/registry/TupleDefinition.h"
#include "relevance/engine/registry/TupleNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>

namespace {

// GoogleTest makes a new fixture for each test, so types and casts that one test adds are not seen
// by the others.
class TupleTypes : public ::testing::Test {
protected:
    TupleTypes() { vocabulary.StandardTypes(); }

    // Looks a type up, and links on first use; vocabulary.Type() is the one that registers. Tests
    // therefore make their extra registrations before the first call of this.
    const GuardType& Type(const char* name) { return vocabulary.TypeNamed(name); }

    // The text that the tuple type's string cast makes of `value`.
    std::string AsString(const char* typeName, const TupleNode& value) {
        const UnaryAccessor& cast = Type(typeName).Cast(ConstData("string"));
        // Uninitialized and aligned storage, because the cast constructs its inspector_string
        // there. Declaring a string instead would have it overwritten without being destroyed.
        alignas(inspector_string) std::byte storage[sizeof(inspector_string)];
        cast.CallGetter(storage, &value);
        // The string was created inside a byte array, so std::launder is needed to get a usable
        // pointer to it.
        auto* text = std::launder(reinterpret_cast<inspector_string*>(storage));
        // The text is copied out before the string is destroyed; the byte array would not destroy
        // it by itself.
        std::string result = MakeString(text->Bytes());
        std::destroy_at(text);
        return result;
    }

    // Both operands have the same tuple type. Without such an operator the lookup throws
    // OperationNotDefined, so a missing comparison cannot pass for false.
    bool Compare(BinaryOperatorID id, const char* typeName, const TupleNode& left,
                 const TupleNode& right) {
        const GuardType& type = Type(typeName);
        // 2 is neither false nor true: a comparison that wrote nothing would fail the check below.
        std::uint8_t result = 2;
        type.BinaryOperator(id, type).CallGetter(&result, &left, &right);
        EXPECT_LE(result, 1);
        return result == 1;
    }

    TestVocabulary vocabulary;
    // Only its address matters: it is where the rest of a last node points.
    const std::uint8_t world = 0;
};

// A two-member tuple value (the rest of the last node is the world value).
struct Pair {
    // `first` points to `second` inside the same object, so a Pair must not be copied: the copy's
    // `first` would still lead to the original's `second`. The members are held by address and
    // must outlive the Pair.
    Pair(const void* a, const void* b, const void* world) {
        second.PointTo(b, world);
        first.PointTo(a, &second);
    }
    // The address of this node is the address of the whole tuple value.
    TupleNode first;
    TupleNode second;
};

TEST_F(TupleTypes, TupleTypeLayout) {
    const GuardType& tuple = Type("( integer, string )");
    // One node for each of the two members, plus one byte.
    EXPECT_EQ(tuple.ValueSize(), 1 + 2 * sizeof(TupleNode));
    EXPECT_TRUE(tuple.IsTuple());
    EXPECT_FALSE(Type("integer").IsTuple());
    // The name is made from the first member and the name of the rest. An empty rest ends the
    // tuple, and a rest that is itself a tuple is joined flat, not nested.
    EXPECT_EQ(TupleTypeName(ConstData("integer"), ConstData()), "( integer )");
    EXPECT_EQ(TupleTypeName(ConstData("a"), ConstData("( b, c )")), "( a, b, c )");

    const std::int64_t one = 1, two = 2, three = 3;
    TupleNode last, middle, first;
    last.PointTo(&three, &world);
    middle.PointTo(&two, &last);
    first.PointTo(&one, &middle);
    // TupleItem follows the rests and returns the member's own address, so the pointers are
    // compared, not the numbers.
    EXPECT_EQ(TupleItem(0, &first), &one);
    EXPECT_EQ(TupleItem(2, &first), &three);
    // Inspectors end their tuples with a null rest.
    TupleNode built[2];
    built[1].PointTo(&two, nullptr);
    built[0].PointTo(&one, &built[1]);
    EXPECT_EQ(TupleItem(1, built), &two);
    // Index 2 is one past the last member of this two-member tuple; the null rest ends the walk
    // with null.
    EXPECT_EQ(TupleItem(2, built), nullptr);
}

TEST_F(TupleTypes, CastToStringWrapsMembersThatNeedIt) {
    const std::int64_t one = 1;
    const inspector_string ab = AsInspectorString(ConstData("a, b"));
    const inspector_string x = AsInspectorString(ConstData("x"));
    // "1" is written bare, while "a, b" is wrapped because its comma would otherwise read as a
    // separator.
    const Pair pair(&one, &ab, &world);
    EXPECT_EQ(AsString("( integer, string )", pair.first), "1, ( a, b )");

    TupleNode third, second, first;
    third.PointTo(&x, &world);
    second.PointTo(&ab, &third);
    first.PointTo(&one, &second);
    EXPECT_EQ(AsString("( integer, string, string )", first), "1, ( a, b ), x");

    // The unbalanced member gets a second opening parenthesis, just as TupleStringBuilder writes
    // it.
    const inspector_string close = AsInspectorString(ConstData("x)"));
    const Pair odd(&close, &one, &world);
    EXPECT_EQ(AsString("( string, integer )", odd.first), "(( x) ), 1");
}

TEST_F(TupleTypes, AMemberWithoutAStringCastLeavesTheTupleWithoutOne) {
    // Registered with a size and nothing else, so it has no cast to string. It is tried as the
    // last and as the first member, since either must be enough to deny the tuple its cast.
    vocabulary.Type("opaque", 8);
    EXPECT_THROW(Type("( integer, opaque )").Cast(ConstData("string")), OperationNotDefined);
    EXPECT_THROW(Type("( opaque, integer )").Cast(ConstData("string")), OperationNotDefined);
    EXPECT_NO_THROW(Type("( integer, integer )").Cast(ConstData("string")));
}

// A tuple has a cast to string only when every member has a usable one: not blacklisted, and
// giving a string. Tuples named by registrations (made while linking) and tuples made on demand
// afterwards agree.
TEST_F(TupleTypes, MembersWithoutAUsableStringCastLeaveTheTupleWithoutOne) {
    vocabulary.Type("opaque", 8);
    vocabulary.Type("blocked", 8);
    vocabulary.Type("wrong", 8);
    // These casts have no function, as they are only looked up. "blocked" has a proper string cast
    // that the blacklist takes away; "wrong" has one by name whose result is an integer.
    vocabulary.Cast("string", "blocked", "string");
    vocabulary.Cast("string", "wrong", "integer");
    struct Case {
        const char* tuple;
        bool cast;
    };
    // The order matters: the loop below registers the even entries, so "blocked" and "wrong" each
    // appear once in a tuple made while linking and once in a tuple made on demand.
    const Case cases[] = {
        {"( integer, integer, integer )", true}, {"( integer, integer, opaque )", false},
        {"( blocked, integer )", false},         {"( integer, blocked )", false},
        {"( wrong, integer )", false},           {"( integer, wrong, integer )", false},
        {"( string, integer )", true},
    };
    // Every other tuple is named by a registration.
    for (std::size_t i = 0; i < std::size(cases); i += 2)
        vocabulary.Property(vocabulary.Keep("p" + std::to_string(i)), "", "", "", cases[i].tuple);
    // Set before the first Type() call, so that it is in place when linking builds the tuples'
    // casts.
    vocabulary.Context().SetInspectorBlacklist(U8("<blocked> as string"), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tuple);
        if (c.cast)
            EXPECT_EQ(Type(c.tuple).Cast(ConstData("string")).resultType, &Type("string"));
        else
            EXPECT_THROW(Type(c.tuple).Cast(ConstData("string")), OperationNotDefined);
    }
}

TEST_F(TupleTypes, TuplesCompareMemberByMember) {
    const std::int64_t one = 1, two = 2, five = 5, ten = 10, zero = 0;
    const inspector_string b = AsInspectorString(ConstData("b"));
    const inspector_string c = AsInspectorString(ConstData("c"));
    const char* integers = "( integer, integer )";
    const char* mixed = "( integer, string )";
    const auto less = BinaryOperatorID::lessThan;
    const auto lessOrEqual = BinaryOperatorID::lessThanOrEqual;
    const auto equal = BinaryOperatorID::equal;

    // The first member decides: (1, 5) is less than (2, 0) although 5 is greater than 0.
    EXPECT_TRUE(
        Compare(less, integers, Pair(&one, &five, &world).first, Pair(&two, &zero, &world).first));
    EXPECT_FALSE(
        Compare(less, integers, Pair(&two, &zero, &world).first, Pair(&one, &five, &world).first));
    // The first members are equal, so the second decides: "b" comes before "c". The Pair
    // temporaries live until the end of the full expression, long enough for Compare.
    EXPECT_TRUE(Compare(less, mixed, Pair(&one, &b, &world).first, Pair(&one, &c, &world).first));
    EXPECT_FALSE(
        Compare(lessOrEqual, mixed, Pair(&one, &c, &world).first, Pair(&one, &b, &world).first));
    // Members compare by their own type's order, not as text.
    EXPECT_TRUE(Compare(less, mixed, Pair(&two, &b, &world).first, Pair(&ten, &b, &world).first));

    // Equal tuples in separate nodes: "=" and "<=" hold, "<" does not.
    const Pair p(&one, &five, &world), q(&one, &five, &world);
    EXPECT_TRUE(Compare(equal, integers, p.first, q.first));
    EXPECT_TRUE(Compare(lessOrEqual, integers, p.first, q.first));
    EXPECT_FALSE(Compare(less, integers, p.first, q.first));
    EXPECT_FALSE(Compare(equal, integers, p.first, Pair(&one, &zero, &world).first));
}

TEST_F(TupleTypes, AMemberWithoutAComparisonLeavesTheTupleWithoutIt) {
    vocabulary.Type("opaque", 8);
    // Captures nothing, so it converts to a plain function pointer. It is never called here, as
    // the test only looks operators up.
    static const auto alwaysTrue = [](void* out, const void*, const void*, const void*) {
        *static_cast<std::uint8_t*>(out) = 1;
    };
    vocabulary.Binary(BinaryOperatorID::equal, "opaque", "opaque", "boolean", alwaysTrue);
    // Found by its id, but its integer result makes it useless for comparing tuples.
    vocabulary.Binary(BinaryOperatorID::lessThan, "opaque", "opaque", "integer", alwaysTrue);
    const GuardType& tuple = Type("( integer, opaque )");
    EXPECT_NO_THROW(tuple.BinaryOperator(BinaryOperatorID::equal, tuple));
    // No "<=" at all, and a "<" that does not give a boolean.
    EXPECT_THROW(tuple.BinaryOperator(BinaryOperatorID::lessThanOrEqual, tuple),
                 OperationNotDefined);
    EXPECT_THROW(tuple.BinaryOperator(BinaryOperatorID::lessThan, tuple), OperationNotDefined);
    // No "+" is registered for either member.
    EXPECT_THROW(tuple.BinaryOperator(BinaryOperatorID::plus, tuple), OperationNotDefined);
}

TEST_F(TupleTypes, TupleTypesMadeAfterLinkingGetTheirFunctionsAtOnce) {
    TypeRegistry& registry = vocabulary.Registry();
    // With the world type as the rest this is a tuple of one member. Registry() has linked
    // already, so the type is made after linking.
    GuardType* tuple = registry.MutableTupleType(Type("string"), *registry.WorldType());
    const inspector_string text = AsInspectorString(ConstData("(x)"));
    TupleNode node;
    node.PointTo(&text, &world);
    // Looks the type up again by its own name, which has to lead to a type with a working cast.
    EXPECT_EQ(AsString(tuple->Name(), node), "( (x) )");
    EXPECT_NO_THROW(tuple->BinaryOperator(BinaryOperatorID::equal, *tuple));
}

} // namespace
