// Splitting argument text: plain and raw mode, quotes in and around arguments, the separators.
#include "agent/actions/script/ArgParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every argument of `text` until an empty one.
std::vector<std::string> Split(const std::string& text, bool raw) {
    ArgParser parser;
    std::vector<std::string> arguments;
    for (std::string_view argument = parser.GetFirstArg(text, raw); !argument.empty();
         argument = parser.GetNextArg(raw))
        arguments.emplace_back(argument);
    return arguments;
}

using V = std::vector<std::string>;

TEST(ArgParserTest, PlainAndRawArguments) {
    EXPECT_EQ(Split("a \"b c\" d", false), (V{"a", "b c", "d"}));
    EXPECT_EQ(Split("a \"b c\" d", true), (V{"a", "\"b c\"", "d"}));
    EXPECT_EQ(Split("  \t\r\n a\tb\nc\rd  ", false), (V{"a", "b", "c", "d"}));
    // An argument in quotes that the text ends runs to the end.
    EXPECT_EQ(Split("\"open quote", false), (V{"open quote"}));
    // Inside quotes, raw mode keeps a backslash-quote from closing them.
    EXPECT_EQ(Split("\"a \\\" b\" c", true), (V{"\"a \\\" b\"", "c"}));
    // In plain mode the backslash is plain and its quote closes them; the quote after b opens
    // quoting again, restarting the argument behind it.
    EXPECT_EQ(Split("\"a \\\" b\" c", false), (V{"a \\", " c"}));
    // A quote inside an argument: plain mode starts the argument again behind it.
    EXPECT_EQ(Split("name=\"two words\" x", false), (V{"two words", "x"}));
    EXPECT_EQ(Split("name=\"two words\" x", true), (V{"name=\"two words\"", "x"}));
    EXPECT_EQ(Split("back\\slash", false), (V{"back\\slash"}));
    EXPECT_EQ(Split("", false), V{});
    EXPECT_EQ(Split("   ", true), V{});
}

TEST(ArgParserTest, ABackspaceSeparatesButIsNotSkipped) {
    ArgParser parser;
    const std::string text = "a\bb";
    EXPECT_EQ(parser.GetFirstArg(text), "a");
    const std::string_view next = parser.GetNextArg();
    EXPECT_TRUE(next.empty());
    EXPECT_EQ(next.data(), text.data() + 1);
    EXPECT_EQ(parser.GetNextArg().data(), text.data() + 1);
    EXPECT_TRUE(ArgParser::IsWhiteSpace('\b'));
    EXPECT_FALSE(ArgParser::IsWhiteSpace('\v'));
    EXPECT_FALSE(ArgParser::IsWhiteSpace('\f'));
}

TEST(ArgParserTest, NothingLeftLeavesTheCursor) {
    ArgParser parser;
    const std::string text = "one   ";
    EXPECT_EQ(parser.GetFirstArg(text), "one");
    EXPECT_TRUE(parser.GetNextArg().empty());
    EXPECT_TRUE(parser.GetNextArg(true).empty());
}

} // namespace
