// Ropes called directly: their text, length and containment over pieces of every shape, the
// gathering and writing walks, and ropes far deeper than the machine stack would allow to
// recurse through.
#include "relevance/inspectors/rope/Rope.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

inspector_string Str(const std::string& text) {
    return UTF8ToInspectorString(
        UStringRef<UTF8>(reinterpret_cast<const std::uint8_t*>(text.data()),
                         reinterpret_cast<const std::uint8_t*>(text.data()) + text.size()));
}

std::string Text(const inspector_string& text) {
    return MakeString(text.Bytes());
}

// Ropes built in a container whose elements never move, as the engine keeps operand values.
class Ropes {
public:
    const rope& Of(const std::string& text) { return Keep(rope_of(Str(text))); }
    const rope& Then(const rope& text, const std::string& after) {
        return Keep(Concatenate(text, Str(after)));
    }
    const rope& Before(const std::string& before, const rope& text) {
        return Keep(Concatenate(Str(before), text));
    }
    const rope& Join(const rope& first, const rope& second) {
        return Keep(Concatenate(first, second));
    }
    // The pieces in order, joined rope to rope.
    const rope& Pieces(const std::vector<std::string>& pieces) {
        const rope* joined = &Of(pieces.front());
        for (std::size_t i = 1; i < pieces.size(); ++i)
            joined = &Join(*joined, Of(pieces[i]));
        return *joined;
    }

private:
    const rope& Keep(rope value) {
        kept.push_back(std::move(value));
        return kept.back();
    }
    std::deque<rope> kept;
};

bool Holds(const rope& text, const std::string& pattern) {
    return static_cast<bool>(Contains(text, Str(pattern)));
}

TEST(Rope, TextAndContainmentFollowThePiecesInOrder) {
    Ropes ropes;
    const rope& abcd = ropes.Then(ropes.Of("ab"), "cd");
    EXPECT_EQ(Text(AsString(abcd)), "abcd");
    struct Case {
        const char* pattern;
        bool found;
    };
    for (const Case& c : {Case{"bc", true}, Case{"abcd", true}, Case{"ca", false}, Case{"", true},
                          Case{"abcde", false}, Case{"d", true}})
        EXPECT_EQ(Holds(abcd, c.pattern), c.found) << c.pattern;

    // A match across several short pieces with empty ones between them.
    const rope& scattered = ropes.Pieces({"xa", "", "b", "", "", "c", "dy"});
    EXPECT_EQ(Text(AsString(scattered)), "xabcdy");
    EXPECT_TRUE(Holds(scattered, "abcd"));
    EXPECT_TRUE(Holds(scattered, "xabcdy"));
    EXPECT_FALSE(Holds(scattered, "abd"));

    // Every rope contains the empty string, also one without text.
    const rope& empty = ropes.Join(ropes.Of(""), ropes.Of(""));
    EXPECT_TRUE(Holds(empty, ""));
    EXPECT_FALSE(Holds(empty, "a"));
    EXPECT_EQ(Text(AsString(empty)), "");
    EXPECT_EQ(empty.Length(), 0u);

    // Byte for byte: no case folding.
    EXPECT_FALSE(Holds(abcd, "BC"));
}

TEST(Rope, ConcatenationPutsEachOperandOnItsSide) {
    Ropes ropes;
    const rope& middle = ropes.Of("m");
    EXPECT_EQ(Text(AsString(ropes.Before("s", middle))), "sm");
    EXPECT_EQ(Text(AsString(ropes.Then(middle, "s"))), "ms");
    const rope& both = ropes.Join(ropes.Of("ab"), ropes.Then(ropes.Of("c"), "d"));
    EXPECT_EQ(both.piece.Bytes().Size(), 0u);
    EXPECT_EQ(Text(AsString(both)), "abcd");
    EXPECT_EQ(both.Length(), 4u);
    // a node made of a string and a rope refers to the rope operand, and copies share it
    const rope copy = ropes.Before("s", middle);
    EXPECT_EQ(copy.right, &middle);
    EXPECT_EQ(copy.left, nullptr);
}

TEST(Rope, LengthCountsBytesAndTheStringCastCharacters) {
    Ropes ropes;
    const rope& e = ropes.Of("\xC3\xA9");
    EXPECT_EQ(e.Length(), 2u);
    EXPECT_EQ(length_of(e).Value(), 2);
    const inspector_string text = AsString(ropes.Then(e, "\xE2\x82\xAC"));
    EXPECT_EQ(text.Last(), 2u);
    EXPECT_EQ(Text(text), "\xC3\xA9\xE2\x82\xAC");
}

TEST(Rope, WritingStopsAtTheEndOfTheWindow) {
    Ropes ropes;
    const rope& text = ropes.Pieces({"abc", "", "de", "f"});
    std::uint8_t bytes[8] = {};
    Buffer exact(Data(bytes, bytes + 6));
    exact << text;
    EXPECT_TRUE(exact.IsFull());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 6), "abcdef");

    std::uint8_t small[4] = {'.', '.', '.', '.'};
    Buffer cut(Data(small, small + 4));
    cut << text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 4), "abcd");

    CopiedUString<UTF8> gathered(U8(">"));
    gathered << text;
    EXPECT_EQ(MakeString(ConstData(gathered.begin(), gathered.end())), ">abcdef");
}

TEST(Rope, ScanCarriesAPartialMatchFromOnePieceToTheNext) {
    const PatternMatcher matcher(ConstData("cat"));
    MatchLoop loop(matcher);
    EXPECT_FALSE(Scan(ConstData("xc"), loop));
    EXPECT_FALSE(Scan(ConstData(""), loop));
    EXPECT_TRUE(Scan(ConstData("aty"), loop));
    MatchLoop none(matcher);
    EXPECT_FALSE(Scan(static_cast<const rope*>(nullptr), none));
}

// Deep ropes: a chain of 100,000 nodes each way and of both kinds, walked by every walk.
constexpr std::size_t deep = 100000;

TEST(Rope, WalksOfAHundredThousandNodesDeepNeedNoRecursion) {
    Ropes ropes;
    const rope* leftDeep = &ropes.Of("<");
    const rope* rightDeep = &ropes.Of(">");
    const rope* joinedDeep = &ropes.Of("[");
    for (std::size_t i = 0; i < deep; ++i) {
        leftDeep = &ropes.Then(*leftDeep, i % 2 == 0 ? "a" : "");
        rightDeep = &ropes.Before(i % 2 == 0 ? "b" : "", *rightDeep);
        joinedDeep = &ropes.Join(*joinedDeep, ropes.Of("c"));
    }
    struct Case {
        const char* name;
        const rope* text;
        std::string expected;
    };
    const Case cases[] = {
        {"left", leftDeep, "<" + std::string(deep / 2, 'a')},
        {"right", rightDeep, std::string(deep / 2, 'b') + ">"},
        {"rope and rope", joinedDeep, "[" + std::string(deep, 'c')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text->Length(), c.expected.size());
        EXPECT_EQ(Text(AsString(*c.text)), c.expected);
        EXPECT_TRUE(Holds(*c.text, c.expected.substr(0, 3)));
        EXPECT_TRUE(Holds(*c.text, c.expected.substr(c.expected.size() - 3)));
        EXPECT_FALSE(Holds(*c.text, "abc"));
        std::vector<std::uint8_t> bytes(c.expected.size());
        Buffer out(Data(bytes.data(), bytes.data() + bytes.size()));
        out << *c.text;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected);
    }
}

TEST(Rope, ALengthBeyondFourGibibytesIsCountedInFull) {
    // A rope that refers to one operand twice doubles its text: 12 doublings of a mebibyte.
    Ropes ropes;
    const rope* doubled = &ropes.Of(std::string(1 << 20, 'x'));
    for (int i = 0; i < 12; ++i)
        doubled = &ropes.Join(*doubled, *doubled);
    EXPECT_EQ(length_of(*doubled).Value(), std::int64_t{1} << 32);
    const rope& more = ropes.Then(*doubled, "yz");
    EXPECT_EQ(length_of(more).Value(), (std::int64_t{1} << 32) + 2);
}

} // namespace
