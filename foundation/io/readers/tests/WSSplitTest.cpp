// Splitting at runs of separators: no empty tokens, whatever the separators around them.
#include "foundation/io/readers/WSSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

TEST(WSSplit, SplitsAtRunsOfWhiteSpace) {
    const std::vector<std::pair<std::string, Tokens>> cases = {
        {"  a \t b  ", {"a", "b"}},
        {"   ", {}},
        {"", {}},
        {"one", {"one"}},
        {"x\ny\rz\vw\fv", {"x", "y", "z", "w", "v"}},
        {"caf\xC3\xA9 \xA0x", {"caf\xC3\xA9", "\xA0x"}},
    };
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ(WSSplit::predicateSplit(text, WSSplit::isspaceWrapper), tokens) << text;
}

TEST(WSSplit, AnyPredicateAndTheFormThatFillsAList) {
    Tokens tokens{"stale"};
    const std::string text = "a,,b;c";
    WSSplit::predicateSplit(text.data(), text.data() + text.size(), tokens,
                            [](char c) { return c == ',' || c == ';'; });
    EXPECT_EQ(tokens, (Tokens{"a", "b", "c"}));
}

TEST(WSSplit, TheSplitterHandsOutTokensOneByOne) {
    const char text[] = " ab  c ";
    WSSplit::CharPtrSplitter splitter(text, text + 7, WSSplit::isspaceWrapper);
    EXPECT_EQ(splitter.nextToken(), "ab");
    EXPECT_EQ(splitter.nextToken(), "c");
    EXPECT_EQ(splitter.nextToken(), "");
    EXPECT_EQ(splitter.nextToken(), "");
    splitter.init(text, text + 3, WSSplit::isspaceWrapper);
    EXPECT_EQ(splitter.nextToken(), "ab");
}

} // namespace
