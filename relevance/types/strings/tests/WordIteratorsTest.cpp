// The pieces around a delimiter, driven as the engine drives an iterated property: Start once,
// then Finished before every Next, until Finished is true or Next has no value.
#include "relevance/types/strings/WordIterators.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Passes the pointer and the length together, so the size comes from the std::string and not from
// a terminator: an empty text has length 0, and a two-byte character counts as two here.
inspector_string Str(const std::string& text) {
    return AsPlainInspectorString(ConstData(text.data(), text.size()));
}

// Each piece as "text@start-end".
template <class It>
std::vector<std::string> Pieces(const std::string& delimiterText, const std::string& objectText) {
    // Both strings are named locals because every call below gets them again; they must outlive
    // the loop.
    const inspector_string delimiter = Str(delimiterText);
    const inspector_string object = Str(objectText);
    It iterator;
    iterator.Start(delimiter, Of{}, object);
    std::vector<std::string> pieces;
    while (!iterator.Finished(delimiter, Of{}, object)) {
        try {
            const substring piece = iterator.Next(delimiter, Of{}, object);
            pieces.push_back(std::string(reinterpret_cast<const char*>(piece.begin()),
                                         piece.Text().SizeInUnits()) +
                             "@" + std::to_string(piece.First()) + "-" +
                             std::to_string(piece.Last()));
        } catch (const NoSuchObject&) {
            // Finished may still be false when no piece is left, and Next then throws. That is a
            // normal end, so the pieces collected so far are the result.
            break;
        }
        // The longest list expected below has four pieces, so a list cut off at 101 cannot match.
        if (pieces.size() > 100) break; // a runaway iteration fails below instead of hanging
    }
    return pieces;
}

using Pieces_ = std::vector<std::string>;

// The four lists are tied together: before is separated without its last piece, after is separated
// without its first, and between lacks both. A new case should keep to this.
struct Case {
    const char* delimiter;
    const char* text;
    Pieces_ separated;
    Pieces_ before;
    Pieces_ after;
    Pieces_ between;
};

TEST(WordIterators, CutTheTextAtEveryOccurrence) {
    // Matches are taken from left to right and do not overlap: "aa" in "aaa" matches at 0-2 and
    // leaves "a@2-3". An empty delimiter matches nowhere, so the whole text is one piece.
    const Case cases[] = {
        {",",
         "a,b,c",
         {"a@0-1", "b@2-3", "c@4-5"},
         {"a@0-1", "b@2-3"},
         {"b@2-3", "c@4-5"},
         {"b@2-3"}},
        {"a",
         "banana",
         {"b@0-1", "n@2-3", "n@4-5", "@6-6"},
         {"b@0-1", "n@2-3", "n@4-5"},
         {"n@2-3", "n@4-5", "@6-6"},
         {"n@2-3", "n@4-5"}},
        {",", "a,,b", {"a@0-1", "@2-2", "b@3-4"}, {"a@0-1", "@2-2"}, {"@2-2", "b@3-4"}, {"@2-2"}},
        {",", "abc", {"abc@0-3"}, {}, {}, {}},
        {",", "", {"@0-0"}, {}, {}, {}},
        {"", "abc", {"abc@0-3"}, {}, {}, {}},
        {"", "", {"@0-0"}, {}, {}, {}},
        {"aa", "aaa", {"@0-0", "a@2-3"}, {"@0-0"}, {"a@2-3"}, {}},
        {",", "x,yz", {"x@0-1", "yz@2-4"}, {"x@0-1"}, {"yz@2-4"}, {}},
        {",", ",", {"@0-0", "@1-1"}, {"@0-0"}, {"@1-1"}, {}},
        // positions count characters, the delimiter "é" is one character of two bytes
        {"\xC3\xA9",
         "x\xC3\xA9yy\xC3\xA9z",
         {"x@0-1", "yy@2-4", "z@5-6"},
         {"x@0-1", "yy@2-4"},
         {"yy@2-4", "z@5-6"},
         {"yy@2-4"}},
        {"<>", "<>a<>", {"@0-0", "a@2-3", "@5-5"}, {"@0-0", "a@2-3"}, {"a@2-3", "@5-5"}, {"a@2-3"}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("\"") + c.delimiter + "\" in \"" + c.text + '"';
        EXPECT_EQ(Pieces<word_separated_iterator>(c.delimiter, c.text), c.separated) << name;
        EXPECT_EQ(Pieces<word_before_iterator>(c.delimiter, c.text), c.before) << name;
        EXPECT_EQ(Pieces<word_after_iterator>(c.delimiter, c.text), c.after) << name;
        EXPECT_EQ(Pieces<word_between_iterator>(c.delimiter, c.text), c.between) << name;
    }
}

TEST(WordIterators, PiecesOfAPieceCountInThePieceAlone) {
    const inspector_string whole = Str("a,b,c");
    // In the whole text "b" is at 2 and "c" at 4; counted within this piece they are at 0 and 2.
    const substring tail(whole.Body(), 2, 5); // "b,c"
    const inspector_string comma = Str(",");
    word_separated_iterator iterator;
    iterator.Start(comma, Of{}, tail);
    EXPECT_EQ(iterator.Next(comma, Of{}, tail).First(), 0u);
    EXPECT_EQ(iterator.Next(comma, Of{}, tail).First(), 2u);
    // After the last piece Finished is true at once, without another Next that throws.
    EXPECT_TRUE(iterator.Finished(comma, Of{}, tail));
}

TEST(WordIterators, StartResetsAReusedIterator) {
    const inspector_string comma = Str(",");
    const inspector_string first = Str("a,b");
    const inspector_string second = Str("x,y,z");
    word_between_iterator iterator;
    iterator.Start(comma, Of{}, first);
    // One comma leaves nothing between two delimiters, so the iterator is used up here before it
    // is started again.
    EXPECT_THROW(iterator.Next(comma, Of{}, first), NoSuchObject);
    iterator.Start(comma, Of{}, second);
    // "y" is at 2 in the second text, so nothing of the finished first run may survive Start.
    EXPECT_EQ(iterator.Next(comma, Of{}, second).First(), 2u);
}

} // namespace
