// Writing JSON trees and floats: floats to a thousandth, trees that survive a write and a parse,
// keys in byte order, handles without nodes, and deep trees.
#include "foundation/formats/jsonserial/JSONSerialize.h"

#include "foundation/formats/jsonserial/tests/TypedJSONTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace TypedJSONTest;

SharingPtr<JSONValue> Float(long double value) {
    return SharingPtr<JSONValue>(new JSONFloat(value));
}

// Floats are written to a resolution of 0.001: three fraction digits in standard notation (a
// whole number as ".0"), scientific notation where standard notation cannot hold the value. They
// read back as floats, rounded to that resolution.
TEST(JSONTreeSerializeTest, FloatsAreWrittenToAThousandth) {
    struct Case {
        double value;
        const char* text;
        double back;
    } const cases[] = {
        {2.5, "2.500", 2.5},
        {1.23456, "1.235", 1.235},
        {-1.23456, "-1.235", -1.235},
        {0.1 + 0.2, "0.300", 0.3},
        {2.9996, "3.000", 3.0},
        {0.0625, "0.062", 0.062},
        {1e-4, "0.000", 0.0},
        {1.0, "1.0", 1.0},
        {-3.0, "-3.0", -3.0},
        {100.0, "100.0", 100.0},
        {0.0, "0.0", 0.0},
        {123456789.0004, "123456789.000", 123456789.0},
        {1e300, "1.0e+300", 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = WrittenValue(c.value);
        EXPECT_EQ(text, c.text);
        const SharingPtr<JSONValue> tree = Parse(text);
        EXPECT_EQ(static_cast<double>(Get<JSONFloat>(tree).Value()), c.back);
        // The same form inside a tree.
        EXPECT_EQ(Str(JSONSerialize(Float(c.value)).Ref()), c.text);
    }
}

TEST(JSONTreeSerializeTest, NonFiniteFloatsAreRefusedAndNothingIsWritten) {
    const long double values[] = {
        std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::max()};
    for (const long double value : values) {
        SCOPED_TRACE(static_cast<double>(value));
        EXPECT_EQ(Written([&](JSONWriter& writer) {
                      writer.BeginArray();
                      EXPECT_THROW(JSONSerialize(writer, value), JSONNumberNotFinite);
                      writer.EndArray();
                  }),
                  "[]");
        EXPECT_THROW(JSONSerialize(Float(value)), JSONNumberNotFinite);
    }
}

// Floats that a thousandth can hold come back equal; writing is canonical, so the written text
// writes itself again.
TEST(JSONTreeSerializeTest, TreesSurviveAWriteAndAParse) {
    const char* const documents[] = {
        "{\"b\":[1,2.5,1.0,-0.125,0.001,\"s\",true,false,null],\"a\":{\"z\":{},\"y\":[]}}",
        "[18446744073709551615,-9223372036854775808,0,1e300,\"\\u0000\\t\\u002f\"]",
        "\"plain\"",
        "3.0",
        "{\"\\u00e9\":1,\"e\":2,\"E\":3,\"\":4}",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        const SharingPtr<JSONValue> tree = Parse(document);
        const std::string text = Str(JSONSerialize(tree).Ref());
        EXPECT_TRUE(Parse(text) == tree) << text;
        // Writing is canonical: the written text writes itself again.
        EXPECT_EQ(Str(JSONSerialize(Parse(text)).Ref()), text);
    }
}

TEST(JSONTreeSerializeTest, MembersComeInByteOrderOfTheirKeys) {
    SharingPtr<JSONValue> object(new JSONObject);
    object->AddPair(CopiedUString<UTF8>(U8("b")), Float(1));
    object->AddPair(CopiedUString<UTF8>(U8("\xC3\xA9")), SharingPtr<JSONValue>(new JSONNull));
    object->AddPair(CopiedUString<UTF8>(U8("B")), SharingPtr<JSONValue>(new JSONBool(true)));
    object->AddPair(CopiedUString<UTF8>(U8("a")), SharingPtr<JSONValue>(new JSONArray));
    EXPECT_EQ(Str(JSONSerialize(object).Ref()),
              "{\"B\":true,\"a\":[],\"b\":1.0,\"\xC3\xA9\":null}");
    EXPECT_EQ(Written([&](JSONWriter& writer) {
                  JSONSerialize(writer, static_cast<const JSONObject&>(*object));
              }),
              "{\"B\":true,\"a\":[],\"b\":1.0,\"\xC3\xA9\":null}");
}

TEST(JSONTreeSerializeTest, TreesAreMembersAndElementsOfRecords) {
    const SharingPtr<JSONValue> tree = Parse("{\"k\":[1,{\"x\":null}]}");
    const std::string text = Written([&](JSONWriter& writer) {
        writer.BeginObject();
        JSONSerialize(writer, "tree", tree);
        JSONSerialize(writer, "n", std::int64_t{2});
        writer.EndObject();
    });
    EXPECT_EQ(text, "{\"tree\":{\"k\":[1,{\"x\":null}]},\"n\":2}");

    SharingPtr<JSONValue> back;
    JSONSerialize(Parse(text), "tree", back);
    EXPECT_TRUE(back == tree);
}

TEST(JSONTreeSerializeTest, HandlesWithoutNodesAreUnknownTypes) {
    EXPECT_THROW(JSONSerialize(SharingPtr<JSONValue>()), UnknownJSONType);

    SharingPtr<JSONValue> array(new JSONArray);
    array->AddValue(Float(1));
    array->AddValue(SharingPtr<JSONValue>());
    EXPECT_THROW(JSONSerialize(array), UnknownJSONType);

    SharingPtr<JSONValue> object(new JSONObject);
    object->AddPair(CopiedUString<UTF8>(U8("deep")), array);
    EXPECT_THROW(JSONSerialize(object), UnknownJSONType);
}

TEST(JSONTreeSerializeTest, DeepTreesAreWrittenWithoutRecursion) {
    constexpr std::size_t depth = 200000;
    SharingPtr<JSONValue> tree(new JSONInteger(7));
    for (std::size_t i = 0; i < depth; ++i) {
        SharingPtr<JSONValue> outer(i % 2 ? static_cast<JSONValue*>(new JSONArray)
                                          : static_cast<JSONValue*>(new JSONObject));
        if (i % 2)
            outer->AddValue(tree);
        else
            outer->AddPair(CopiedUString<UTF8>(U8("k")), tree);
        tree = outer;
    }
    const AutoUString<UTF8> text = JSONSerialize(tree);
    // Each array adds "[" and "]", each object "{\"k\":" and "}".
    EXPECT_EQ(text.SizeInUnits(), 1 + (depth / 2) * 2 + (depth / 2) * 6);
    EXPECT_EQ(Str(text.Ref()).substr(0, 7), "[{\"k\":[");
}

} // namespace
