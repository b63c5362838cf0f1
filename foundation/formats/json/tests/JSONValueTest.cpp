// Tests of the JSON nodes: building, typed access, key order, deep equality, and destruction and
// comparison of trees far deeper than the call stack could follow.
#include "foundation/formats/json/JSONValue.h"

#include "foundation/formats/json/tests/JSONTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Builds JSON nodes by hand or by parsing and checks how they store, expose, compare and release
// their content. Small helpers make integers, keys and deep arrays, and the tests combine them
// through AddValue and AddPair, then read back through Get, TryGet, Accept or the equality
// operator. Nodes are held by sharing handles, so several tests compare addresses to tell a shared
// node from an equal copy. The lifetime tests depend on the order in which handles are dropped.
SharingPtr<JSONValue> Integer(long long value) {
    return SharingPtr<JSONValue>(new JSONInteger(value));
}

CopiedUString<UTF8> Key(const std::string& text) {
    return CopiedUString<UTF8>(View(text));
}

// Keeps the object's iteration order, so comparing the result checks the order of the members as
// well as their names.
std::vector<std::string> KeysOf(const JSONObject& object) {
    std::vector<std::string> keys;
    for (const auto& member : object)
        keys.push_back(Str(member.first.Ref()));
    return keys;
}

// An array nested `depth` levels deep around an integer.
SharingPtr<JSONValue> Nested(std::size_t depth) {
    // The tree grows from the inside out in a loop, so building it needs no recursion. Depth 0
    // gives the bare integer and depth 2 gives [[7]].
    SharingPtr<JSONValue> inner = Integer(7);
    for (std::size_t i = 0; i < depth; ++i) {
        SharingPtr<JSONValue> outer(new JSONArray);
        // The new array must take its handle to the inner level before inner is reassigned, or
        // that level would lose its last owner.
        outer->AddValue(inner);
        inner = outer;
    }
    return inner;
}

TEST(JSONObjectTest, LastValueForAKeyWinsAndKeepsItsPlace) {
    JSONObject object;
    object.AddPair(Key("b"), Integer(0));
    object.AddPair(Key("a"), Integer(1));
    // The second value for "a" replaces 1 with 2 and adds no member, so the size stays 2.
    object.AddPair(Key("a"), Integer(2));
    ASSERT_EQ(object.size(), 2u);
    EXPECT_EQ(KeysOf(object), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Get<JSONInteger>(*object.find(U8("a"))->second).Value(), 2);
}

TEST(JSONObjectTest, MembersIterateInByteOrderOfTheirKeys) {
    JSONObject object;
    // Capital B (0x42) sorts before a (0x61), and "ab" before "a\x7F" because 0x62 is below 0x7F.
    // The last key starts with 0xC3, which comes after all ASCII only if bytes compare as
    // unsigned; as signed values it would sort ahead of them.
    for (const char* key : {"b", "a", "B", "ab", "\xC3\xA9", "", "a\x7F"})
        object.AddPair(Key(key), Integer(0));
    EXPECT_EQ(KeysOf(object),
              (std::vector<std::string>{"", "B", "a", "ab", "a\x7F", "b", "\xC3\xA9"}));
}

TEST(JSONObjectTest, FindMatchesExactBytesOnly) {
    JSONObject object;
    // The explicit length is needed because a std::string built from the bare literal would stop
    // at the zero byte and hold just "k".
    object.AddPair(Key(std::string("k\0x", 3)), Integer(1));
    EXPECT_NE(object.find(View(std::string("k\0x", 3))), object.end());
    EXPECT_EQ(object.find(U8("k")), object.end());
    EXPECT_EQ(object.find(U8("K\0x")), object.end());
}

TEST(JSONValueTest, OnlyArraysTakeValuesAndOnlyObjectsTakePairs) {
    // One node of each kind. The order matters at the end, where positions 6 and 7 are read as the
    // array and the object.
    std::vector<SharingPtr<JSONValue>> nodes = {SharingPtr<JSONValue>(new JSONString(U8("s"))),
                                                Integer(1),
                                                SharingPtr<JSONValue>(new JSONUnsignedInteger(1)),
                                                SharingPtr<JSONValue>(new JSONFloat(1.5)),
                                                SharingPtr<JSONValue>(new JSONBool(true)),
                                                SharingPtr<JSONValue>(new JSONNull),
                                                SharingPtr<JSONValue>(new JSONArray),
                                                SharingPtr<JSONValue>(new JSONObject)};
    for (const auto& node : nodes) {
        SCOPED_TRACE(static_cast<int>(node->Kind()));
        const bool array = node->Kind() == JSONKind::Array;
        const bool object = node->Kind() == JSONKind::Object;
        EXPECT_EQ(node->IsArray(), array);
        EXPECT_EQ(node->IsObject(), object);
        EXPECT_EQ(node->IsNull(), node->Kind() == JSONKind::Null);
        if (!array) {
            EXPECT_THROW(node->AddValue(Integer(1)), CannotAddJSONValue);
        }
        if (!object) {
            EXPECT_THROW(node->AddPair(Key("k"), Integer(1)), CannotAddJSONPair);
        }
    }
    // The loop made only calls that must be refused, so both containers have to be empty still.
    EXPECT_TRUE(Get<JSONArray>(*nodes[6]).empty());
    EXPECT_TRUE(Get<JSONObject>(*nodes[7]).empty());
}

TEST(JSONValueTest, ArraysShareTheHandlesTheyAreGiven) {
    SharingPtr<JSONValue> element = Integer(5);
    JSONArray first;
    JSONArray second;
    first.AddValue(element);
    second.AddValue(element);
    // Equal addresses show that both arrays refer to the one node and hold no copies of it.
    EXPECT_EQ(first[0].Get(), element.Get());
    EXPECT_EQ(second[0].Get(), element.Get());
}

TEST(JSONValueGetTest, TypedAccessMatchesExactlyOneKind) {
    const JSONUnsignedInteger large(1);
    // The value 1 would fit a signed integer, but access goes by the node's kind and not by its
    // range. TryGet reports the mismatch as an empty reference, while Get throws.
    EXPECT_TRUE(JSONValueGet::TryGet<JSONInteger>(large).IsNull());
    EXPECT_THROW(Get<JSONInteger>(large), JSONTypeMismatch);
    EXPECT_EQ(JSONValueGet::TryGet<JSONUnsignedInteger>(large)->Value(), 1u);

    const JSONString text(U8("x"));
    EXPECT_EQ(Str(Get<JSONString>(text).Text()), "x");
    EXPECT_THROW(Get<JSONBool>(text), JSONTypeMismatch);
    EXPECT_THROW(Get<JSONObject>(SharingPtr<JSONValue>()), JSONTypeMismatch);
    // TryGet itself does not throw here; the error comes from dereferencing the empty reference it
    // returns.
    EXPECT_THROW(*JSONValueGet::TryGet<JSONNull>(text), NullValueAccessed);
}

TEST(JSONValueGetTest, EmptyReferencesEqualOnlyEachOther) {
    const JSONString a(U8("x"));
    const JSONString b(U8("x"));
    const JSONString c(U8("y"));
    const NullOrConstRef<JSONString> none;
    EXPECT_TRUE(none == NullOrConstRef<JSONString>());
    EXPECT_FALSE(none == NullOrConstRef<JSONString>(a));
    // The two nodes are distinct objects with the same text, so references that are not empty
    // compare by content and not by address.
    EXPECT_TRUE(NullOrConstRef<JSONString>(a) == NullOrConstRef<JSONString>(b));
    EXPECT_FALSE(NullOrConstRef<JSONString>(a) == NullOrConstRef<JSONString>(c));
}

TEST(JSONValueTest, AcceptCallsTheVisitOfTheNodesKind) {
    // Each overload leaves its own word in name, which shows afterwards which one Accept reached.
    struct Namer : JSONVisitor {
        std::string name;
        void Visit(const JSONString&) override { name = "string"; }
        void Visit(const JSONInteger&) override { name = "integer"; }
        void Visit(const JSONUnsignedInteger&) override { name = "unsigned"; }
        void Visit(const JSONFloat&) override { name = "float"; }
        void Visit(const JSONBool&) override { name = "bool"; }
        void Visit(const JSONNull&) override { name = "null"; }
        void Visit(const JSONArray&) override { name = "array"; }
        void Visit(const JSONObject&) override { name = "object"; }
    };
    // The unsigned case is 2^64 - 1, which no signed 64-bit integer can hold, while -1 gives the
    // signed node.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\"s\"", "string"}, {"-1", "integer"}, {"18446744073709551615", "unsigned"},
        {"1.5", "float"},    {"false", "bool"}, {"null", "null"},
        {"[]", "array"},     {"{}", "object"}};
    for (const auto& [text, name] : cases) {
        // A new visitor for each case means that a visit that never happens shows up as an empty
        // name and not as the previous one.
        Namer namer;
        Parse(text)->Accept(namer);
        EXPECT_EQ(namer.name, name) << text;
    }
}

// Two JSON texts and whether their trees must compare equal.
struct EqualityCase {
    const char* a;
    const char* b;
    bool equal;
};

TEST(JSONEqualityTest, ComparesKindsAndContentDeeply) {
    const EqualityCase cases[] = {
        {"{}", "{}", true},
        {"{}", "[]", false},
        {"[1,2]", "[1,2]", true},
        {"[1,2]", "[2,1]", false},
        {"[1,2]", "[1,2,3]", false},
        {"{\"a\":1,\"b\":[true]}", "{\"b\":[true],\"a\":1}", true},
        {"{\"a\":1}", "{\"b\":1}", false},
        {"{\"a\":1}", "{\"a\":2}", false},
        {"{\"a\":1}", "{\"a\":1,\"b\":1}", false},
        {"1", "1.0", false},
        {"1", "\"1\"", false},
        {"9223372036854775808", "9223372036854775808", true},
        {"9223372036854775808", "9223372036854775809", false},
        {"0.0", "-0.0", true},
        {"\"a\\u0000b\"", "\"a\\u0000b\"", true},
        {"\"a\\u0000b\"", "\"a\\u0000c\"", false},
        {"\"ab\"", "\"a\"", false},
        {"null", "null", true},
        {"null", "false", false},
        {"[[[{\"x\":[null]}]]]", "[[[{\"x\":[null]}]]]", true},
        {"[[[{\"x\":[null]}]]]", "[[[{\"x\":[false]}]]]", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parse(c.a) == Parse(c.b), c.equal) << c.a << " vs " << c.b;
        // Swapping the sides catches a comparison that only looks for the left side's members in
        // the right: {"a":1} would then match {"a":1,"b":1}.
        EXPECT_EQ(Parse(c.b) == Parse(c.a), c.equal) << c.b << " vs " << c.a;
    }
}

TEST(JSONEqualityTest, TheIntegerTheUnsignedAndTheFloatOneAreThreeValues) {
    const SharingPtr<JSONValue> values[] = {Integer(1),
                                            SharingPtr<JSONValue>(new JSONUnsignedInteger(1)),
                                            SharingPtr<JSONValue>(new JSONFloat(1.0))};
    // All nine ordered pairs are tried, and only a value paired with itself may be equal, although
    // all three are numerically 1.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_EQ(values[i] == values[j], i == j) << i << " " << j;
}

TEST(JSONEqualityTest, NaNEqualsNothingAndEmptyHandlesEqualOnlyEachOther) {
    const SharingPtr<JSONValue> nan(new JSONFloat(std::numeric_limits<long double>::quiet_NaN()));
    // Both sides are the same handle, so equality may not take a shortcut when the addresses
    // match.
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(SharingPtr<JSONValue>() == SharingPtr<JSONValue>());
    EXPECT_FALSE(SharingPtr<JSONValue>() == Integer(0));
    EXPECT_FALSE(Integer(0) == SharingPtr<JSONValue>());

    JSONArray withHole;
    withHole.AddValue(SharingPtr<JSONValue>());
    JSONArray withZero;
    withZero.AddValue(Integer(0));
    // The lengths are equal, so the comparison must reach the elements and cope with an empty
    // handle facing a real node.
    EXPECT_FALSE(withHole == withZero);
}

TEST(JSONTreeLifetimeTest, ASharedSubtreeOutlivesOneOfItsTrees) {
    SharingPtr<JSONValue> shared = Parse("{\"k\":[1,[2,[3]]]}");
    // A plain pointer holds no share in the node; it serves only as an address to compare once the
    // handle is reset.
    const JSONValue* sharedNode = shared.Get();
    SharingPtr<JSONValue> keeper(new JSONArray);
    keeper->AddValue(shared);
    {
        SharingPtr<JSONValue> doomed(new JSONArray);
        doomed->AddValue(Nested(3));
        // When this block ends, the array from Nested(3) has no owner left and goes, while the
        // shared subtree is still held by keeper and by shared.
        doomed->AddValue(shared);
    }
    // From here keeper is the subtree's only owner, so the checks below would fail if the
    // destroyed tree had taken the subtree with it.
    shared.Reset();
    ASSERT_EQ(Get<JSONArray>(*keeper)[0].Get(), sharedNode);
    EXPECT_TRUE(Get<JSONArray>(*keeper)[0] == Parse("{\"k\":[1,[2,[3]]]}"));
}

TEST(JSONTreeLifetimeTest, TreesFarDeeperThanTheStackAreComparedAndDestroyed) {
    SharingPtr<JSONValue> a = Nested(kBeyondTheStack);
    // Built separately from the first, so the comparison has to walk all the levels and never
    // meets a node common to both.
    SharingPtr<JSONValue> b = Nested(kBeyondTheStack);
    EXPECT_TRUE(a == b);
    // The difference lies at the very bottom, where [7] meets 7. The temporary tree is also
    // destroyed at the end of this statement, which is itself a deep destruction.
    EXPECT_FALSE(a == Nested(kBeyondTheStack - 1));

    JSONObject object;
    object.AddPair(Key("deep"), a);
    SharingPtr<JSONValue> wrapper(new JSONObject);
    wrapper->AddPair(Key("x"), b);
    // Neither of the first two resets frees a tree, since object still holds one and wrapper the
    // other. Resetting wrapper then destroys the second tree from inside an object, and the first
    // goes with object at the end of the test.
    a.Reset();
    b.Reset();
    wrapper.Reset();
}

} // namespace
