// The trims, the tuple item iterators, members by position and the "tuple string" aggregate,
// called as the engine calls them; and their registrations.
#include "relevance/inspectors/strings/TupleStrings.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/registry/TupleStringIterator.h"
#include "relevance/engine/registry/TypeNameErrors.h"
#include "relevance/types/core/tests/VocabularyChecks.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace corevocabulary;

namespace {

using Strings = std::vector<std::string>;

// The items of `text` as "index:string", as far as they come before an error.
Strings Items(TupleItemIterator& items, const std::string& text) {
    const inspector_string value = Literal(text);
    Strings found;
    items.Start(Of{}, value);
    while (!items.Finished(Of{}, value)) {
        const tuple_item item = items.Next(Of{}, value);
        found.push_back(std::to_string(IndexOf(item).Value()) + ":" + BytesOf(StringOf(item)));
    }
    return found;
}

std::optional<std::string> ItemAt(std::int64_t position, const std::string& text) {
    try {
        return BytesOf(TupleStringItem(integer(position), Of{}, Literal(text)));
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

std::string Joined(tuple_string_concatenation& state, const Strings& strings) {
    state.Initialize();
    for (const std::string& s : strings)
        state.TupleAdd(Of{}, Literal(s));
    const std::string text = BytesOf(state.FirstFinal());
    EXPECT_THROW(state.NextFinal(), NoSuchObject);
    return text;
}

} // namespace

TEST(TrimmedStrings, OnlyTabLineFeedReturnAndBlankAreWhiteSpace) {
    struct Case {
        std::string text, left, right, both;
    } const cases[] = {
        {"\t x\n", "x\n", "\t x", "x"},
        {" \t\r\n", "", "", ""},
        {"", "", "", ""},
        {"\vx\f", "\vx\f", "\vx\f", "\vx\f"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {" \xC3\xA9 ", "\xC3\xA9 ", " \xC3\xA9", "\xC3\xA9"},
        {"a b", "a b", "a b", "a b"},
    };
    for (const Case& c : cases) {
        const inspector_string text = Literal(c.text);
        EXPECT_EQ(BytesOf(LeftTrimmedString(text)), c.left) << c.text;
        EXPECT_EQ(BytesOf(RightTrimmedString(text)), c.right) << c.text;
        EXPECT_EQ(BytesOf(TrimmedString(text)), c.both) << c.text;
    }
}

TEST(TupleItems, MembersWithTheirPositions) {
    TupleItemIterator items;
    EXPECT_EQ(Items(items, "a, b, c"), (Strings{"0:a", "1:b", "2:c"}));
    EXPECT_EQ(Items(items, ""), Strings{});
    EXPECT_EQ(Items(items, " "), (Strings{"0: "}));
    EXPECT_EQ(Items(items, "a, , b"), (Strings{"0:a", "1:", "2:b"}));
    EXPECT_EQ(Items(items, "a, "), (Strings{"0:a"}));
    EXPECT_EQ(Items(items, "( a, b )"), (Strings{"0:a, b"}));
    EXPECT_EQ(Items(items, "x, (( a, b )), y"), (Strings{"0:x", "1:a, b", "2:y"}));
    EXPECT_EQ(Items(items, "f(x), y"), (Strings{"0:f(x)", "1:y"}));
}

TEST(TupleItems, AMalformedMemberFailsTheItemBeforeIt) {
    TupleItemIterator items;
    EXPECT_THROW(Items(items, "a,b"), BadTupleString);
    EXPECT_THROW(Items(items, "a,"), BadTupleString);
    EXPECT_THROW(Items(items, "(a)"), BadTupleString);
    EXPECT_THROW(Items(items, "(a, b"), MismatchedParentheses);
    EXPECT_THROW(Items(items, "a)"), MismatchedParentheses);
    // the first member comes out only once the second has been read
    const inspector_string text = Literal("a, (b");
    items.Start(Of{}, text);
    EXPECT_FALSE(items.Finished(Of{}, text));
    EXPECT_THROW(items.Next(Of{}, text), MismatchedParentheses);
    // and the state is good for the next text
    EXPECT_EQ(Items(items, "x, y"), (Strings{"0:x", "1:y"}));
}

TEST(TupleStringItem, TheMemberAtAPositionReadingNoFurther) {
    EXPECT_EQ(ItemAt(1, "a, b"), "b");
    EXPECT_EQ(ItemAt(0, "a, b"), "a");
    EXPECT_EQ(ItemAt(2, "a, b"), std::nullopt);
    EXPECT_EQ(ItemAt(0, ""), std::nullopt);
    EXPECT_EQ(ItemAt(0, "a, (b"), "a");
    EXPECT_EQ(ItemAt(1, "x, ( a, b ), y"), "a, b");
    EXPECT_EQ(ItemAt(-1, "a, b"), std::nullopt);
    EXPECT_EQ(ItemAt(std::numeric_limits<std::int64_t>::min(), "a, b"), std::nullopt);
    EXPECT_THROW(ItemAt(1, "a, (b"), MismatchedParentheses);
    EXPECT_THROW(ItemAt(1, "a,b"), BadTupleString);
}

TEST(TupleString, JoinsAndWrapsStringsWithACommaAndReadsBack) {
    tuple_string_concatenation state;
    EXPECT_EQ(Joined(state, {"a", "b, c"}), "a, ( b, c )");
    EXPECT_EQ(Joined(state, {}), "");
    EXPECT_EQ(Joined(state, {""}), "");
    EXPECT_EQ(Joined(state, {"", ""}), ", ");
    EXPECT_EQ(Joined(state, {"(x"}), "(x");
    EXPECT_EQ(Joined(state, {"x,"}), "( x, )");
    TupleItemIterator items;
    EXPECT_EQ(Items(items, Joined(state, {"a", "b, c", "d"})), (Strings{"0:a", "1:b, c", "2:d"}));
    EXPECT_THROW(Items(items, Joined(state, {"(x"})), MismatchedParentheses);
}

TEST(TupleStringsVocabulary, EveryRegistrationIsThere) {
    EXPECT_EQ(TypeNamed("tuple item").Parent(), nullptr);
    EXPECT_EQ(TypeNamed("tuple item").Fingerprint(), nullptr);
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectCasts({
        {"string", "left trimmed string", "string", parameters},
        {"string", "right trimmed string", "string", parameters},
        {"string", "trimmed string", "string", parameters},
        {"tuple item", "string", "string", parameters},
    });
    ExpectProperties({
        {"string", "tuple item", "tuple items", "", "tuple item", parameters},
        {"tuple item", "string", "strings", "", "string", parameters},
        {"tuple item", "index", "indexes", "", "integer", parameters},
        {"string", "tuple string item", "tuple string items", "integer", "string", parameters},
        {"string", "tuple string item", "tuple string items", "", "string", parameters},
        {"string", "tuple string", "tuple strings", "", "string", parameters},
    });
}
