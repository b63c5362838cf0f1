// Substrings and string positions called directly: cutting shares the body of the text (no
// bytes are copied) while a substring's own text and the texts of positions are new copies, and
// fingerprints tell pieces of one text apart by their place.
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"
#include "relevance/types/strings/StringPosition.h"
#include "relevance/types/strings/SubstringFunctions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

inspector_string Str(const std::string& text) {
    return AsPlainInspectorString(ConstData(text.data(), text.size()));
}

std::string Bytes(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.Text().SizeInUnits());
}

// Long enough that copies of the string share its storage instead of copying it.
const std::string longText = std::string(100, 'x') + "needle" + std::string(100, 'y');

TEST(Substring, PiecesShareTheBodyAndCopiesDoNot) {
    const inspector_string text = Str(longText);
    const substring piece = first_match(Str("needle"), text);
    EXPECT_EQ(piece.Body().begin(), text.Body().begin());
    EXPECT_EQ(piece.begin(), text.begin() + 100);
    EXPECT_EQ(preceding_text(piece).Body().begin(), text.Body().begin());

    const inspector_string own = piece.GetInspectorString();
    EXPECT_NE(own.Body().begin(), text.Body().begin());
    EXPECT_EQ(Bytes(own), "needle");
    EXPECT_EQ(own.First(), 0u);
    EXPECT_EQ(own.Last(), 6u);
    EXPECT_EQ(Bytes(piece.FullText()), longText);

    // A position of a piece copies the piece; the start of a piece keeps the whole text.
    EXPECT_EQ(Bytes(position(0, piece).Text()), "needle");
    EXPECT_EQ(start(piece).Value(), 100);
    EXPECT_EQ(start(piece).Text().Body().begin(), text.Body().begin());
    EXPECT_EQ(Bytes(following_text(end(piece))), std::string(100, 'y'));
}

TEST(Substring, GettersOnAPieceWorkOnItsOwnCharacters) {
    const substring tail = following_text(first_match(Str("a"), Str("abc")));
    EXPECT_EQ(tail.First(), 1u);
    const substring c = first_match(Str("c"), tail);
    EXPECT_EQ(c.First(), 1u);
    EXPECT_EQ(Bytes(c.FullText()), "bc");
}

TEST(Substring, FingerprintsTellPlacesApart) {
    const inspector_string text = Str("abcb");
    auto sumOf = [](const auto& value) {
        Fingerprinter fingerprinter;
        fingerprinter << value;
        return fingerprinter.Sum();
    };
    const substring firstB = first_match(Str("b"), text);
    const substring lastB = last_match(Str("b"), text);
    EXPECT_NE(sumOf(firstB), sumOf(lastB));
    EXPECT_EQ(sumOf(firstB), sumOf(AsSubString(firstB)));
    EXPECT_NE(sumOf(first_characters(1, text)), sumOf(first_characters(2, text)));
    EXPECT_NE(sumOf(start(firstB)), sumOf(end(firstB)));
    EXPECT_NE(sumOf(start(firstB)), sumOf(start(first_match(Str("b"), Str("abcd")))));
}

TEST(Substring, MalformedUTF8CountsByLeadByte) {
    // A lead byte cut off by the end of the text still counts as one character.
    const inspector_string text = Str("a\xC3");
    EXPECT_EQ(Bytes(character(1, text)), "\xC3");
    EXPECT_THROW(character(2, text), NoSuchObject);
    EXPECT_EQ(Bytes(last_characters(1, text)), "\xC3");
    // A stray continuation byte is the lead of a two-byte character.
    EXPECT_EQ(Bytes(character(0, Str("\x80z"))), "\x80z");
    EXPECT_THROW(position(3, Str("\x80zq")), NoSuchObject);
}

TEST(Substring, IteratorsYieldOneValuePerCall) {
    const inspector_string text = Str("abab");
    substring_iterator occurrences;
    const inspector_string pattern = Str("ab");
    occurrences.Start(pattern, Of{}, text);
    ASSERT_FALSE(occurrences.Finished(pattern, Of{}, text));
    EXPECT_EQ(occurrences.Next(pattern, Of{}, text).First(), 0u);
    ASSERT_FALSE(occurrences.Finished(pattern, Of{}, text));
    EXPECT_EQ(occurrences.Next(pattern, Of{}, text).First(), 2u);
    EXPECT_TRUE(occurrences.Finished(pattern, Of{}, text));
    EXPECT_THROW(occurrences.Next(pattern, Of{}, text), NoSuchObject);

    string_position_iterator positions;
    EXPECT_EQ(positions.First(Str("")).Value(), 0);
    EXPECT_THROW(positions.Next(Str("")), NoSuchObject);
}

} // namespace
