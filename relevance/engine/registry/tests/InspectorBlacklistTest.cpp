// The inspector blacklist: reading its text, and the keys of properties and casts.
#include "relevance/engine/registry/InspectorBlacklist.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// As a set, the result does not depend on the order in which the blacklist keeps its keys.
std::set<std::string> Keys(const char* text) {
    const InspectorBlacklist blacklist{ConstData(ConstCString(text))};
    return {blacklist.Keys().begin(), blacklist.Keys().end()};
}

TEST(InspectorBlacklist, EntriesAreTrimmedLowerCasedAndEmptyOnesDropped) {
    EXPECT_EQ(Keys(" Name of <File> ;;second;"),
              (std::set<std::string>{"name of <file>", "second"}));
    // Three spellings of one entry come down to the same key. The set would not show whether the
    // blacklist holds it more than once.
    EXPECT_EQ(Keys("\tA\r\n;a;A "), std::set<std::string>{"a"});
    // Only tab, line feed, carriage return and blank are trimmed; other bytes are kept as they
    // are, and only ASCII letters change case.
    EXPECT_EQ(Keys("\va\f;\xC3\x89t\xC3\xA9"),
              (std::set<std::string>{"\va\f", "\xC3\x89t\xC3\xA9"}));
    EXPECT_TRUE(Keys("").empty());
    EXPECT_TRUE(Keys(" ; \t;").empty());
}

// A part passed as ConstData() is left out together with its brackets or its "of", so a key has
// only the parts that apply.
TEST(InspectorBlacklist, KeysNameThePhraseAndTheTypesThatAreNotTheWorld) {
    EXPECT_EQ(MakeInspectorBlacklistName(ConstData("name"), ConstData(), ConstData("file")),
              "name of <file>");
    EXPECT_EQ(
        MakeInspectorBlacklistName(ConstData("line"), ConstData("integer"), ConstData("file")),
        "line <integer> of <file>");
    EXPECT_EQ(MakeInspectorBlacklistName(ConstData("now"), ConstData(), ConstData()), "now");
    EXPECT_EQ(MakeInspectorBlacklistName(ConstData("file"), ConstData("string"), ConstData()),
              "file <string>");
    // With two arguments the key is that of a cast, type first and cast name second. The same
    // words as a property give "file <string>" above, so the two kinds do not collide.
    EXPECT_EQ(MakeInspectorBlacklistName(ConstData("file"), ConstData("string")),
              "<file> as string");
}

// The blacklist's text is lower-cased but the name asked for is not, so "Names" is not found. A
// plural entry does not cover the singular either: the whole key has to match.
TEST(InspectorBlacklist, LookupsAreExact) {
    const InspectorBlacklist blacklist{ConstData("names of <file>; <file> as string")};
    EXPECT_TRUE(blacklist.IsBlacklisted(ConstData("names"), ConstData(), ConstData("file")));
    EXPECT_FALSE(blacklist.IsBlacklisted(ConstData("name"), ConstData(), ConstData("file")));
    EXPECT_FALSE(blacklist.IsBlacklisted(ConstData("Names"), ConstData(), ConstData("file")));
    EXPECT_TRUE(blacklist.IsBlacklisted(ConstData("file"), ConstData("string")));
    EXPECT_FALSE(blacklist.IsBlacklisted(ConstData("file"), ConstData("version")));
    const InspectorBlacklist empty{ConstData("  ")};
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsBlacklisted(ConstData(""), ConstData(), ConstData()));
}

} // namespace
