// Tests of JSON path lookup: equivalent spellings of one selection, quoted keys, and the errors
// of malformed paths and missing values.
#include "foundation/formats/json/JSONPath.h"

#include "foundation/formats/json/tests/JSONTestSupport.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs path strings against one small parsed document and checks each result by node address, by
// value or by the type of error thrown. Select sends a path through ParseJSONPath from the
// fixture's root, and SelectText further requires the selected node to be a string. The last test
// skips the fixture and mostly calls the key and index lookups directly. The keys holding a dot,
// an apostrophe, a quote, a leading space or nothing make a wrongly split or decoded path miss its
// value.
const std::string kStore =
    "{\"store\":{\"book\":[{\"title\":\"Dune\"},{\"title\":\"Emma\"}]},"
    "\"a\":[10,11,12],\"a.b\":\"dotted\",\"it's\":\"quoted\",\"A\":\"capital\","
    "\" a\":\"spaced\",\"\":\"empty\",\"x\":{\"y\":[[5]]},\"q\\\"\":\"dq\"}";

class JSONPathTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one parses its own tree, and this
    // handle keeps the nodes alive while their addresses are compared.
    SharingPtr<JSONValue> root_ = Parse(kStore);

    SharingPtr<JSONValue> Select(const std::string& path) {
        return ParseJSONPath(View(path), root_);
    }
    std::string SelectText(const std::string& path) {
        return Str(Get<JSONString>(*Select(path)).Text());
    }
};

TEST_F(JSONPathTest, TheRootPathsSelectTheRootItself) {
    EXPECT_EQ(Select("$").Get(), root_.Get());
    EXPECT_EQ(Select("$.").Get(), root_.Get());
}

TEST_F(JSONPathTest, EquivalentSpellingsSelectTheSameNode) {
    // The first spelling of each group is the reference for the rest. Spaces inside brackets are
    // ignored, the dot after a bracket is optional, and [00] means index 0.
    const std::vector<std::vector<std::string>> groups = {
        {"$.store.book[0].title", "$.store.book[0]title", "$store.book[ 0 ].title",
         "$['store']['book'][0]['title']", "$[ 'store' ].book[0].title"},
        {"$['a'][0]", "$.a[0]", "$a[0]", "$.a[00]"},
        {"$.x.y[0][0]", "$.x.y[0].[0]", "$['x']['y'][0][0]"},
    };
    for (const auto& group : groups) {
        const SharingPtr<JSONValue> first = Select(group[0]);
        for (const auto& path : group)
            EXPECT_EQ(Select(path).Get(), first.Get()) << path;
    }
    // The groups only show that spellings agree with one another; these two lines pin the actual
    // values, such as index 2 of [10,11,12] giving 12.
    EXPECT_EQ(SelectText("$.store.book[1].title"), "Emma");
    EXPECT_EQ(Get<JSONInteger>(*Select("$.a[2]")).Value(), 12);
}

TEST_F(JSONPathTest, KeysThatNeedQuotingAndEscapes) {
    EXPECT_EQ(SelectText("$['a.b']"), "dotted");
    // The path holds a backslash before the apostrophe, which keeps it from closing the key, so
    // the key looked up is it's.
    EXPECT_EQ(SelectText("$['it\\'s']"), "quoted");
    EXPECT_EQ(SelectText("$['\\u0041']"), "capital");
    // After a dot a space belongs to the key, unlike the spaces inside brackets.
    EXPECT_EQ(SelectText("$. a"), "spaced");
    EXPECT_EQ(SelectText("$['']"), "empty");
    EXPECT_EQ(SelectText("$['q\\\"']"), "dq");
}

TEST_F(JSONPathTest, MalformedPathsAndMissingValuesThrowTheirErrors) {
    // The second argument serves only to carry a type: decltype names it for EXPECT_THROW, and the
    // object itself is never thrown.
    auto expect = [this](const std::string& path, auto exception) {
        EXPECT_THROW(Select(path), decltype(exception)) << path;
    };
    expect("", InvalidJSONPath());
    expect("store", InvalidJSONPath());
    expect(".$", InvalidJSONPath());
    expect("$.a.", InvalidJSONPath());
    expect("$.a[", InvalidJSONPath());
    expect("$.a[0", InvalidJSONPath());
    expect("$.a[0].", InvalidJSONPath());
    expect("$.x..y", InvalidJSONPath());
    expect("$['abc", InvalidJSONPath());
    // The escaped apostrophe is part of the key, so the quoted key is never closed.
    expect("$['abc\\']", InvalidJSONPath());
    // A missing key and an index one past the end raise the same error as bad syntax.
    expect("$.missing", InvalidJSONPath());
    expect("$.a[3]", InvalidJSONPath());
    // Here the step does not fit the node: a name into an array, an index into an object, a name
    // into an integer.
    expect("$.a.b", JSONTypeMismatch());
    expect("$.store[0]", JSONTypeMismatch());
    expect("$.a[0].x", JSONTypeMismatch());
    expect("$.a[-1]", NotANumeral());
    expect("$.a[+1]", NotANumeral());
    expect("$.a[1x]", NotANumeral());
    expect("$.a[]", NotANumeral());
    // This is 2^32, and the numeral is rejected before the index is compared with the array's
    // three elements.
    expect("$.a[4294967296]", NumeralTooLarge());
    expect("$['a\"b']", InvalidJSON());
    expect("$['\\x']", InvalidJSON());
}

TEST_F(JSONPathTest, ABracketStepMayRunStraightIntoAName) {
    EXPECT_EQ(SelectText("$.store.book[1]title"), "Emma");
}

TEST(JSONPathLookupTest, FindByKeyAndByIndexReturnTheSharedNodes) {
    const SharingPtr<JSONValue> root = Parse("{\"k\":[true,false]}");
    const SharingPtr<JSONValue> list = FindJSONFromKey(JSONString(U8("k")), root);
    EXPECT_EQ(list.Get(), Get<JSONObject>(*root).find(U8("k"))->second.Get());
    EXPECT_FALSE(Get<JSONBool>(*FindJSONFromArrayIndex(1, list)).Value());
    EXPECT_THROW(FindJSONFromArrayIndex(2, list), InvalidJSONPath);
    EXPECT_THROW(FindJSONFromKey(JSONString(U8("K")), root), InvalidJSONPath);
    EXPECT_THROW(FindJSONFromKey(JSONString(U8("k")), list), JSONTypeMismatch);
    EXPECT_THROW(FindJSONFromArrayIndex(0, root), JSONTypeMismatch);
    // An empty handle fails any step as a wrong kind, but the bare root path takes no step and
    // hands the empty handle back.
    EXPECT_THROW(FindJSONFromArrayIndex(0, SharingPtr<JSONValue>()), JSONTypeMismatch);
    EXPECT_EQ(ParseJSONPath(U8("$"), SharingPtr<JSONValue>()).Get(), nullptr);
}

} // namespace
