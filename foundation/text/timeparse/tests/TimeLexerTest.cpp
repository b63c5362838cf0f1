// The lexers of the time and interval readers: the reserved-word tables, lexeme choice by the
// first byte of a token, case folding, and the limits on word and numeral length.
#include "foundation/text/timeparse/TimeLexer.h"
#include "foundation/text/timeparse/IntervalLexer.h"
#include "foundation/text/timetext/TimeNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using L = TimeLanguage;

// The writer's names contain capitals and the table does not, so they are lowered before the
// lookup.
std::string Lower(const UStringRef<UTF8>& name) {
    return Ascii::LowerCase(NameBytes(name));
}

// Searches the table directly, without the lexer's case folding, and gives null for a word that is
// not there. Callers therefore assert on the pointer before they read it.
const TimeParsingAction* Look(const char* word) {
    return TimeLexer::ReservedWords().LookFor(ConstData(std::string_view(word)));
}

// Writes every token of the time lexer as a short text.
class TimeTokens : public TimeLexemeAcceptor {
public:
    // Symbols are written as their enumerator numbers, so the expected strings depend on the order
    // of PartOfSpeech: r0 is a weekday, r1 a month, r6 a zone name and r7 a military letter.
    void AcceptReservedWord(TokenRange, TimeParsingAction action) override {
        Add("r" + std::to_string(action.symbol) + ":" + std::to_string(action.value));
    }
    void AcceptOrdinaryWord(TokenRange, ConstData word) override { Add("w:" + MakeString(word)); }
    void AcceptWordOverflow(TokenRange) override { Add("overflow"); }
    // The lexer reports the digit count through the choice of method and the value apart from it.
    // Both are recorded, since "0005" and "5" have the same value but differ as years: the first
    // gives d4:5, the second d1:5.
    void AcceptOneDigit(std::uint32_t value) override { Add("d1:" + std::to_string(value)); }
    void AcceptTwoDigits(std::uint32_t value) override { Add("d2:" + std::to_string(value)); }
    void AcceptThreeDigits(std::uint32_t value) override { Add("d3:" + std::to_string(value)); }
    void AcceptFourDigits(std::uint32_t value) override { Add("d4:" + std::to_string(value)); }
    // Any other length arrives without a value, so "12345" leaves just the word "digits".
    void AcceptOtherNumeral() override { Add("digits"); }
    void AcceptCharacter(TokenRange, std::uint8_t byte) override {
        Add(std::string("c:") + static_cast<char>(byte));
    }
    void AcceptEnd(TokenPosition length) override { Add("end:" + std::to_string(length)); }
    void Reset() override {}

    // Clears the record and builds a new lexer for each text, so one object can serve a whole
    // table of cases.
    std::string Lex(const std::string& text) {
        tokens.clear();
        TimeLexer lexer(*this);
        StartReceiveAndEnd(lexer, ConstData(std::string_view(text)));
        return tokens;
    }

private:
    void Add(const std::string& token) { tokens += (tokens.empty() ? "" : " ") + token; }
    std::string tokens;
};

class IntervalTokens : public IntervalLexemeAcceptor {
public:
    // Interval words carry no value, just a symbol, so "day" and "days" both give r1.
    void AcceptReservedWord(TokenRange, IntervalLanguage::PartOfSpeech symbol) override {
        Add("r" + std::to_string(symbol));
    }
    void AcceptOrdinaryWord(TokenRange, ConstData word) override { Add("w:" + MakeString(word)); }
    void AcceptWordOverflow(TokenRange) override { Add("overflow"); }
    // std::to_string writes six decimals, hence "1.500000" in the expected texts.
    void AcceptNumeral(double value) override { Add("n:" + std::to_string(value)); }
    void AcceptCharacter(TokenRange, std::uint8_t byte) override {
        Add(std::string("c:") + static_cast<char>(byte));
    }
    void AcceptEnd(TokenPosition length) override { Add("end:" + std::to_string(length)); }
    void Reset() override {}

    std::string Lex(const std::string& text) {
        tokens.clear();
        IntervalLexer lexer(*this);
        StartReceiveAndEnd(lexer, ConstData(std::string_view(text)));
        return tokens;
    }

private:
    void Add(const std::string& token) { tokens += (tokens.empty() ? "" : " ") + token; }
    std::string tokens;
};

} // namespace

TEST(TimeReservedWords, TableShape) {
    const auto& table = TimeLexer::ReservedWords();
    // 7 weekdays, 12 months, 10 zone names and 25 military letters make 54; adding a word means
    // raising this number.
    EXPECT_EQ(table.Size(), 54U);
    EXPECT_TRUE(table.IsSorted());
    // The default entry carries the symbol sentence and the value 0; it is separate from the null
    // that LookFor gives for an absent word.
    EXPECT_EQ(table.DefaultValue().symbol, L::sentence);
    EXPECT_EQ(table.DefaultValue().value, 0);
    for (const auto& entry : table)
        EXPECT_TRUE(Ascii::IsLowercase(ConstCString(entry.word))) << entry.word;
}

// The weekday and month words are exactly the names the time writer uses.
TEST(TimeReservedWords, WeekdaysAndMonthsAreTheWriterNames) {
    // The value stored with a weekday is its DayOfWeek number, counted from 0, which is how "FRI"
    // comes out as r0:5 further down. Months count from 1.
    for (int day = 0; day < 7; ++day) {
        const std::string word = Lower(DayOfWeekToText(static_cast<DayOfWeek>(day)));
        const TimeParsingAction* action = Look(word.c_str());
        ASSERT_NE(action, nullptr) << word;
        EXPECT_EQ(action->symbol, L::weekday) << word;
        EXPECT_EQ(action->value, day) << word;
    }
    for (int month = 1; month <= 12; ++month) {
        const std::string word = Lower(MonthToText(static_cast<Month>(month)));
        const TimeParsingAction* action = Look(word.c_str());
        ASSERT_NE(action, nullptr) << word;
        EXPECT_EQ(action->symbol, L::month) << word;
        EXPECT_EQ(action->value, month) << word;
    }
}

TEST(TimeReservedWords, ZoneWordsAndMilitaryLetters) {
    // Values are seconds ahead of GMT: est is -5 * 3600 = -18000. The letters climb from a at one
    // hour to m at twelve, and since j is skipped, i is 9 hours and k is 10. From n they run from
    // -1 down to y at -12, and z is 0.
    const struct {
        const char* word;
        L::PartOfSpeech symbol;
        std::int32_t value;
    } cases[] = {
        {"ut", L::zoneName, 0},        {"gmt", L::zoneName, 0},
        {"est", L::zoneName, -18000},  {"edt", L::zoneName, -14400},
        {"cst", L::zoneName, -21600},  {"cdt", L::zoneName, -18000},
        {"mst", L::zoneName, -25200},  {"mdt", L::zoneName, -21600},
        {"pst", L::zoneName, -28800},  {"pdt", L::zoneName, -25200},
        {"a", L::militaryZone, 3600},  {"i", L::militaryZone, 32400},
        {"k", L::militaryZone, 36000}, {"m", L::militaryZone, 43200},
        {"n", L::militaryZone, -3600}, {"y", L::militaryZone, -43200},
        {"z", L::militaryZone, 0},
    };
    for (const auto& c : cases) {
        const TimeParsingAction* action = Look(c.word);
        ASSERT_NE(action, nullptr) << c.word;
        EXPECT_EQ(action->symbol, c.symbol) << c.word;
        EXPECT_EQ(action->value, c.value) << c.word;
    }
    // Every letter but "j" is a military zone, each hour from -12 to +12 once.
    std::vector<std::int32_t> hours;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const char word[] = {letter, '\0'};
        const TimeParsingAction* action = Look(word);
        if (letter == 'j') {
            EXPECT_EQ(action, nullptr);
            continue;
        }
        ASSERT_NE(action, nullptr) << word;
        hours.push_back(action->value / 3600);
    }
    std::sort(hours.begin(), hours.end());
    std::vector<std::int32_t> expected;
    for (std::int32_t hour = -12; hour <= 12; ++hour)
        expected.push_back(hour);
    // Comparing sorted lists catches a repeated hour as well as a missing one: 25 letters must
    // fill the 25 places from -12 to 12.
    EXPECT_EQ(hours, expected);
    EXPECT_EQ(Look("Fri"), nullptr); // the table is lower case; the lexer lowers the text
    EXPECT_EQ(Look("bst"), nullptr);
}

TEST(TimeLexer, TokensByClassWithoutSeparators) {
    TimeTokens tokens;
    // A word may have three letters at most: "bst" is an ordinary word, but "June" overflows.
    // Bytes outside ASCII come through one at a time as characters, so "\xc3\xa9" gives two
    // tokens. The number after "end" is the length of the text in bytes, separators included.
    const struct {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"03Jan2003", "d2:3 r1:1 d4:2003 end:9"},
        {"FRI,\t3 jAn", "r0:5 c:, d1:3 r1:1 end:10"},
        {"10:20:30-0500", "d2:10 c:: d2:20 c:: d2:30 c:- d4:500 end:13"},
        {"0005 103 12345", "d4:5 d3:103 digits end:14"},
        {"June bst GMT Z", "overflow w:bst r6:0 r7:0 end:14"},
        {"\xc3\xa9.", "c:\xc3 c:\xa9 c:. end:3"},
        {"", "end:0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens.Lex(c.text), c.tokens) << c.text;
}

TEST(IntervalLexer, TokensByClass) {
    IntervalTokens tokens;
    // The word limit is four letters here: "hour" fits and "hours" overflows. A numeral takes one
    // period, so in "1..5" the second period starts a new numeral, giving 1 and 0.5. A sign is a
    // character of its own and not part of the number.
    const struct {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"1.5days", "n:1.500000 r1 end:7"},
        {"-.5 DAY, 1:2:3", "c:- n:0.500000 r1 c:, n:1.000000 c:: n:2.000000 c:: n:3.000000 end:14"},
        {"hours hour", "overflow w:hour end:10"},
        {"1..5", "n:1.000000 n:0.500000 end:4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens.Lex(c.text), c.tokens) << c.text;

    // The two words are "day" and "days"; other units reach the parser as ordinary words or
    // overflows.
    EXPECT_EQ(IntervalLexer::ReservedWords().Size(), 2U);
    EXPECT_EQ(IntervalLexer::ReservedWords().DefaultValue(), IntervalLanguage::sentence);
    // The period belongs to the set because it may stand inside a numeral or begin one, as in
    // ".5".
    EXPECT_EQ(IntervalLexer::NumericWithPeriod(), ByteSet::Of("0123456789."));
}
