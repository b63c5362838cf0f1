// The json getters called directly, for what relevance text cannot show: the significance and
// flags of a float cast, the kind of an unsigned-integer node, and iterators reused from one
// value to the next as the engine reuses them.
#include "relevance/inspectors/json/JSONValues.h"
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/formats/json/ParseJSONToTree.h"
#include "relevance/engine/registry/NoSuchObject.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

json_value Parsed(const char* text) {
    return json_value(ParseJSONToTree(EncodingCast<UStringRef<UTF8>>(text)));
}

std::string Bytes(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Bytes().Size());
}

} // namespace

TEST(JSONValues, AFloatCastCarriesTheSmallestNormalSignificanceAndNoFlags) {
    const floating_point x = JSONToFloat(Parsed("1.5"));
    EXPECT_EQ(x.Value(), 1.5);
    EXPECT_EQ(x.Threshold(), std::numeric_limits<double>::min());
    EXPECT_EQ(x.Threshold(), 2.2250738585072014e-308);
    EXPECT_EQ(x.Flags(), 0u);
    EXPECT_EQ(JSONToFloat(Parsed("1e5")).Value(), 100000.0);
}

TEST(JSONValues, AnUnsignedIntegerNodeHasNoKindAndNoIntegerValue) {
    const json_value big = Parsed("18446744073709551615");
    ASSERT_EQ(big.Tree()->Kind(), JSONKind::UnsignedInteger);
    EXPECT_THROW(TypeOfJSONValue(Of{}, big), NoSuchObject);
    EXPECT_THROW(JSONToInteger(big), NoSuchObject);
    EXPECT_EQ(Bytes(AsString(big)), "18446744073709551615");
}

TEST(JSONValues, IteratorsStartAfreshForEveryValue) {
    json_key_iterator keys;
    std::vector<std::string> names;
    for (const char* text : {R"({"b":1,"a":2})", "{}", R"({"c":[]})"}) {
        const json_value object = Parsed(text);
        keys.Start(Of{}, object);
        while (!keys.Finished(Of{}, object))
            names.push_back(Bytes(Name(Of{}, keys.Next(Of{}, object))));
        names.push_back("|");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "|", "|", "c", "|"}));

    json_array_iterator elements;
    std::vector<std::string> texts;
    for (const char* text : {"[1,[2]]", "[]", "[null]"}) {
        const json_value array = Parsed(text);
        elements.Start(Of{}, array);
        while (!elements.Finished(Of{}, array))
            texts.push_back(Bytes(AsString(elements.Next(Of{}, array))));
        texts.push_back("|");
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "[2]", "|", "|", "null", "|"}));
}

TEST(JSONValues, IteratorsRefuseTheWrongKind) {
    json_key_iterator keys;
    EXPECT_THROW(keys.Start(Of{}, Parsed("[1]")), JSONTypeMismatch);
    json_array_iterator elements;
    EXPECT_THROW(elements.Start(Of{}, Parsed("{}")), JSONTypeMismatch);
    EXPECT_THROW(elements.Start(Of{}, Parsed("\"ab\"")), JSONTypeMismatch);
}

TEST(JSONValues, AKeyKeepsItsTreeAfterTheValueIsGone) {
    std::optional<json_key> kept;
    {
        const json_value object = Parsed(R"({"a": [1, 2]})");
        kept.emplace(JSONKeyFromString(UTF8ToInspectorString(U8("a")), Of{}, object));
    }
    EXPECT_EQ(Bytes(AsString(*kept)), "a : [1,2]");
}
