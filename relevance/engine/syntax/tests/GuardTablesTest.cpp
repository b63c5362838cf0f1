// The lexer's constant tables: sorted as the binary searches need, of the expected sizes, and
// every entry found by the lexer as itself (a reserved phrase is not cut short by a shorter one,
// nor swallowed by a longer one).
#include "relevance/engine/syntax/GuardLexer.h"
#include "relevance/engine/syntax/TokenTableCursor.h"
#include "relevance/engine/syntax/tests/LexemeRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

std::vector<std::string> Lex(const std::string& text) {
    LexemeRecorder recorder;
    GuardLexer lexer(recorder);
    LexInChunks(lexer, text, 0);
    return recorder.reports;
}

TEST(GuardTables, TablesAreSortedAndComplete) {
    EXPECT_TRUE(GuardLexer::Operators().IsSorted());
    EXPECT_EQ(GuardLexer::Operators().Size(), 16u);
    EXPECT_TRUE(GuardLexer::ReservedPhrases().IsSorted());
    EXPECT_EQ(GuardLexer::ReservedPhrases().Size(), 43u);
    EXPECT_TRUE(GuardLexer::IgnoredWords().IsSorted());
    EXPECT_EQ(GuardLexer::IgnoredWords().Size(), 3u);
    for (const auto& entry : GuardLexer::Operators())
        EXPECT_TRUE(GuardLexer::OperatorStarters().Contains(entry.word[0])) << entry.word;
}

TEST(GuardTables, EveryReservedPhraseLexesAsItselfBetweenOrdinaryWords) {
    for (const auto& entry : GuardLexer::ReservedPhrases()) {
        const std::string phrase = entry.word;
        SCOPED_TRACE(phrase);
        ASSERT_EQ(phrase.back(), ' ');
        ASSERT_NE(phrase[phrase.size() - 2], ' ');
        const std::vector<std::string> expected = {"'x'", "#" + PhraseActionName(entry.value),
                                                   "'y'"};
        EXPECT_EQ(Lex("x " + phrase + "y"), expected);
        // At the end of the text the phrase still wins over its shorter beginnings.
        EXPECT_EQ(Lex(phrase).size(), 1u);
    }
}

TEST(GuardTables, EveryOperatorLexesAsItself) {
    for (const auto& entry : GuardLexer::Operators()) {
        SCOPED_TRACE(entry.word);
        EXPECT_EQ(Lex(std::string("x") + entry.word + "y"),
                  (std::vector<std::string>{"'x'", entry.word, "'y'"}));
    }
}

TEST(GuardTables, TheCursorNarrowsToTheEntriesThatGoOnWithEachByte) {
    TokenTableCursor<const GuardParsingAction*> cursor(GuardLexer::ReservedPhrases());
    cursor.LookFor(ConstData("is "));
    EXPECT_TRUE(cursor.ExactMatch());
    EXPECT_EQ(cursor.Value(), &GuardPhraseActions::equal);
    EXPECT_EQ(cursor.CandidateCount(), 14u); // "is " and the 13 phrases that go on from it
    cursor.LookFor(ConstData("not "));
    EXPECT_TRUE(cursor.ExactMatch());
    EXPECT_EQ(cursor.Value(), &GuardPhraseActions::notEqual);
    cursor.LookFor(ConstData("g"));
    EXPECT_FALSE(cursor.ExactMatch());
    EXPECT_EQ(cursor.Value(), nullptr); // the table's missing value
    EXPECT_EQ(cursor.CandidateCount(), 2u);
    cursor.LookFor(ConstData("x"));
    EXPECT_TRUE(cursor.IsEmpty());
    EXPECT_EQ(cursor.Depth(), 9u);
    cursor.Reset();
    EXPECT_EQ(cursor.CandidateCount(), 43u);
    EXPECT_EQ(cursor.Depth(), 0u);
}

// The cursor against a plain filter of the table by prefix, on random byte runs made mostly of
// the bytes the table's words use (so that runs go deep) and sometimes of others, the zero byte
// and bytes above 127 among them.
template <class T>
void ExpectCursorMatchesPrefixFilter(const TokenTable<T>& table, std::uint32_t seed) {
    std::string alphabet(1, '\0');
    alphabet += "\x7f\x80\xff ~";
    for (const auto& entry : table)
        alphabet += entry.word;
    std::mt19937 random(seed);
    for (int round = 0; round < 3000; ++round) {
        TokenTableCursor<T> cursor(table);
        std::string seen;
        // Often the beginning of a word of the table, then random bytes.
        if (random() % 2) {
            const std::string word = table.begin()[random() % table.Size()].word;
            seen = word.substr(0, random() % (word.size() + 1));
            cursor.LookFor(ConstData(seen));
        }
        const std::size_t more = random() % 6;
        for (std::size_t i = 0; i < more; ++i) {
            const char byte = alphabet[random() % alphabet.size()];
            seen += byte;
            cursor.LookFor(static_cast<std::uint8_t>(byte));
        }
        std::uint32_t candidates = 0;
        const T* exact = nullptr;
        for (const auto& entry : table) {
            if (std::strlen(entry.word) >= seen.size() &&
                std::memcmp(entry.word, seen.data(), seen.size()) == 0) {
                ++candidates;
                if (std::strlen(entry.word) == seen.size()) exact = &entry.value;
            }
        }
        const std::string trace = "after \"" + seen + "\"";
        ASSERT_EQ(cursor.Depth(), seen.size()) << trace;
        ASSERT_EQ(cursor.CandidateCount(), candidates) << trace;
        ASSERT_EQ(cursor.IsEmpty(), candidates == 0) << trace;
        ASSERT_EQ(cursor.ExactMatch(), exact != nullptr) << trace;
        ASSERT_EQ(cursor.Value(), exact ? *exact : table.DefaultValue()) << trace;
    }
}

TEST(GuardTables, TheCursorFindsWhatAFilterByPrefixFinds) {
    ExpectCursorMatchesPrefixFilter(GuardLexer::Operators(), 1);
    ExpectCursorMatchesPrefixFilter(GuardLexer::ReservedPhrases(), 2);
    ExpectCursorMatchesPrefixFilter(GuardLexer::IgnoredWords(), 3);
}

} // namespace
