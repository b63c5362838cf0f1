// The relevance lexer: every case is lexed whole and in chunks of 1, 2, 3 and 7 bytes, and must
// give the same reports with the same byte ranges each time. Phrases (reserved phrases by
// longest match of whole words, ignored words, case), operators (longest match), numerals,
// quoted strings with percent escapes, comments and stray characters.
#include "relevance/engine/syntax/tests/LexemeRecorder.h"

#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/engine/syntax/GuardActions.h"
#include "relevance/engine/syntax/GuardLexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t chunkSizes[] = {1, 2, 3, 7};

std::string Joined(const std::vector<std::string>& reports) {
    std::string text;
    for (const std::string& report : reports)
        text += (text.empty() ? "" : " ") + report;
    return text;
}

// Lexes `text` whole and in every chunk size; returns the reports of the whole text after
// checking that every chunking gives the same reports and ranges.
std::string Lexed(const std::string& text) {
    LexemeRecorder whole;
    GuardLexer lexer(whole);
    LexInChunks(lexer, text, 0);
    EXPECT_TRUE(whole.ended);
    for (const std::size_t size : chunkSizes) {
        LexemeRecorder pieces;
        GuardLexer chunked(pieces);
        LexInChunks(chunked, text, size);
        EXPECT_EQ(pieces.reports, whole.reports) << "in chunks of " << size;
        EXPECT_EQ(pieces.ranges, whole.ranges) << "in chunks of " << size;
    }
    return Joined(whole.reports);
}

struct LexCase {
    const char* text;
    const char* reports;
};

const LexCase phraseCases[] = {
    {"Name Of The Operating System", "'name' #of 'operating system'"},
    {"x is greater", "'x' #equal 'greater'"},
    {"x is greater than or equal to y", "'x' #greaterOrEqual 'y'"},
    {"x is not greater than y", "'x' #notGreater 'y'"},
    {"x IS   NOT\tEqual\nTO y", "'x' #notEqual 'y'"},
    {"number of processes there", "'number' #of 'processes there'"},
    {"exists no file", "#notExists 'file'"},
    {"not exists file", "#logicalNot #exists 'file'"},
    {"does not exist", "'does' #logicalNot #exists"},
    {"there does not exist x", "#notExists 'x'"},
    {"there exists no x", "#notExists 'x'"},
    {"x is the contained by an y", "'x' #containedBy 'y'"},
    {"if x then y else z", "#ifKeyword 'x' #thenKeyword 'y' #elseKeyword 'z'"},
    {"files whose it mod 2", "'files' #whose #it #modulo 2"},
    {"the", ""},
    {"a an the", ""},
    {"it's", "'it's'"},
    {"x_1'y2 of _z", "'x_1'y2' #of '_z'"},
    {"'x", "!Character(27) 'x'"},
    {"x y", "'x y'"},
    {"starts with x ends", "#startsWith 'x ends'"},
    {"is", "#equal"},
    {"is not", "#notEqual"},
    {"is less than or", "#less #logicalOr"},
};

const LexCase operatorCases[] = {
    {"x/y", "'x' / 'y'"},
    {"<=", "<="},
    {"=<", "= <"},
    {"==", "= ="},
    {"!=", "!="},
    {"!x", "!BadOperator 'x'"},
    {"!", "!BadOperator"},
    {">=>", ">= >"},
    {"!==", "!= ="},
    {"<<=", "< <="},
    {"!!=", "!BadOperator !="},
    {"!#", "!BadOperator !Character(23)"},
    {"(x,y;z)", "( 'x' , 'y' ; 'z' )"},
    {"a|b&c*d+e-f", "| 'b' & 'c' * 'd' + 'e' - 'f'"},
    {"x/", "'x' /"},
    {"-5", "- 5"},
};

const LexCase numeralAndCharacterCases[] = {
    {"18446744073709551615", "18446744073709551615"},
    {"18446744073709551616", "!NumeralOverflow"},
    {"99999999999999999999999", "!NumeralOverflow"},
    {"007", "7"},
    {"1.5", "1 !Character(2e) 5"},
    {"12abc", "12 'abc'"},
    {"#\x80\x01", "!Character(23) !Character(80) !Character(01)"},
};

const LexCase stringCases[] = {
    {"\"%41%42\"", "\"AB\""},
    {"\"%22\"", "\"\"\""},
    {"\"a%20b%7e\"", "\"a b~\""},
    {"\"caf\xc3\xa9\"", "\"caf\xc3\xa9\""},
    {"\"\"", "\"\""},
    {"\"%g1\"", "!StringEncoding"},
    {"\"%4g\" 5", "!StringEncoding 5"},
    // The closing quote is taken as the escape's second digit, so the string goes on.
    {"\"%4\"", "!StringEncoding !UnfinishedString"},
    {"\"abc", "!UnfinishedString"},
    {"\"%41", "!UnfinishedString"},
    {"\"x\"\"y\"", "\"x\" \"y\""},
    // A string after one that went through the content buffer, and one after an overflow, are
    // their own content only.
    {"\"a%41\" & \"b\" & \"%43\"", "\"aA\" & \"b\" & \"C\""},
    {"\"%41b\"\"cd\"", "\"Ab\" \"cd\""},
    {"\"/* not a comment */\"", "\"/* not a comment */\""},
};

const LexCase commentCases[] = {
    {"a /* note */ b", "'b'"},
    {"1 /* note */ + 2", "1 + 2"},
    {"x /* c */ y", "'x' 'y'"},
    {"/**/", ""},
    {"/***/", ""},
    {"/*/", "!UnfinishedComment"},
    {"/*", "!UnfinishedComment"},
    {"x /* abc *", "'x' !UnfinishedComment"},
    {"/* a /* b */ 5", "5"},
    {"/* a */ */", "* /"},
    {"/", "/"},
    {"/x", "/ 'x'"},
};

void ExpectLexes(const LexCase& test) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(Lexed(test.text), test.reports);
}

TEST(GuardLexer, PhrasesMatchTheLongestReservedPhraseOfWholeWords) {
    for (const LexCase& test : phraseCases)
        ExpectLexes(test);
}

TEST(GuardLexer, OperatorsTakeTheLongestMatch) {
    for (const LexCase& test : operatorCases)
        ExpectLexes(test);
}

TEST(GuardLexer, NumeralsAreUnsigned64BitDecimalsAndStrayBytesAreCharacters) {
    for (const LexCase& test : numeralAndCharacterCases)
        ExpectLexes(test);
}

// Each of the 256 bytes, alone between blanks, starts the lexeme of its class.
TEST(GuardLexer, EveryByteStartsTheLexemeOfItsClass) {
    const std::string blanks = "\t\n\r ";
    const std::string operators = "&()*+,-/;<=>|";
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        std::string expected;
        if (blanks.find(byte) != std::string::npos) {
            expected = "";
        } else if (byte == 'a' || byte == 'A') {
            expected = ""; // the ignored word "a"
        } else if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_') {
            expected =
                "'" + std::string(1, static_cast<char>(byte | (byte == '_' ? 0 : 0x20))) + "'";
        } else if (byte == '"') {
            expected = "!UnfinishedString";
        } else if (byte >= '0' && byte <= '9') {
            expected = std::string(1, byte);
        } else if (byte == '!') {
            expected = "!BadOperator";
        } else if (operators.find(byte) != std::string::npos) {
            expected = std::string(1, byte);
        } else {
            char hex[16];
            std::snprintf(hex, sizeof hex, "!Character(%02x)", value);
            expected = hex;
        }
        EXPECT_EQ(Lexed(" " + std::string(1, byte) + " "), expected) << "byte " << value;
    }
}

TEST(GuardLexer, QuotedStringsDecodePercentEscapes) {
    for (const LexCase& test : stringCases)
        ExpectLexes(test);
}

TEST(GuardLexer, CommentsProduceNothingAndEndAPhrase) {
    for (const LexCase& test : commentCases)
        ExpectLexes(test);
}

TEST(GuardLexer, ReservedPhrasesCarryTheirActions) {
    struct Capture : LexemeRecorder {
        std::vector<const GuardParsingAction*> actions;
        void AcceptReservedPhrase(const GuardParsingAction* action) override {
            actions.push_back(action);
        }
        void AcceptOperator(TokenRange, const GuardParsingAction* action) override {
            actions.push_back(action);
        }
    } capture;
    GuardLexer lexer(capture);
    LexInChunks(lexer, "x is greater > y is not z exists", 0);
    const std::vector<const GuardParsingAction*> expected = {
        &GuardPhraseActions::equal, &GuardOperatorActions::greater, &GuardPhraseActions::notEqual,
        &GuardPhraseActions::exists};
    EXPECT_EQ(capture.actions, expected);
}

TEST(GuardLexer, ReportsCarryTheByteRangesOfTheirLexemes) {
    LexemeRecorder recorder;
    GuardLexer lexer(recorder);
    LexInChunks(lexer, "x <= \"ab\" 12 ! #", 0);
    const std::vector<TokenRange> expected = {{2, 4},   {5, 9},   {10, 12},
                                              {13, 14}, {15, 16}, {16, 16}};
    EXPECT_EQ(recorder.ranges, expected);
}

TEST(GuardLexer, AWordOf63BytesIsDeliveredAndOneOf64Overflows) {
    const std::string word63 = "w" + std::string(62, 'x');
    EXPECT_EQ(Lexed(word63 + " y"), "'" + word63 + " y'");
    EXPECT_EQ(Lexed("y " + word63 + "x z"), "!WordOverflow 'y z'");
    // Case is folded while the word is collected.
    EXPECT_EQ(Lexed("W" + std::string(62, 'X')), "'" + word63 + "'");
}

TEST(GuardLexer, UndeliveredWordsOfAPhraseOverflowAt512Bytes) {
    // 255 words of "x " fill 510 bytes; the 256th would reach 512.
    std::string phrase;
    for (int i = 0; i < 256; ++i)
        phrase += "x ";
    const std::string lexed = Lexed(phrase);
    EXPECT_EQ(lexed.substr(0, 16), "!PhraseOverflow ");
    EXPECT_EQ(lexed.size(), 16 + 2 + 509u);
    // Reserved phrases empty the buffer, so a long text of short phrases never overflows.
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "x of ";
    EXPECT_EQ(Lexed(many).find('!'), std::string::npos);
}

TEST(GuardLexer, AStringOf2048BytesIsDeliveredAndOneMoreByteOverflows) {
    const std::string content(2048, 's');
    EXPECT_EQ(Lexed('"' + content + '"'), '"' + content + '"');
    EXPECT_EQ(Lexed('"' + content + "s\" 1"), "!StringOverflow 1");
    EXPECT_EQ(Lexed('"' + content + "s\" \"t\""), "!StringOverflow \"t\"");
    // The limit applies to the decoded content: 2,048 escapes make 2,048 bytes.
    std::string escaped;
    for (int i = 0; i < 2048; ++i)
        escaped += "%41";
    EXPECT_EQ(Lexed('"' + escaped + '"'), '"' + std::string(2048, 'A') + '"');
    EXPECT_EQ(Lexed('"' + escaped + "%41\""), "!StringOverflow");
}

TEST(GuardLexer, TheLexerIsReusableAfterStart) {
    LexemeRecorder recorder;
    GuardLexer lexer(recorder);
    lexer.Start();
    lexer.Receive(ConstData("x is gre"));
    lexer.Start(); // abandons the open phrase
    lexer.Receive(ConstData("y"));
    lexer.ReceiveEnd();
    EXPECT_EQ(Joined(recorder.reports), "'y'");
}

// Runs with a content exchange encoding of its own and puts the process's labels back.
class ContentExchangeEncoding : public ::testing::Test {
protected:
    const SavedEncodingLabels saved;
};

TEST_F(ContentExchangeEncoding, EscapesThatAreNotTextInTheEncodingFail) {
    ASSERT_EQ(GetZQVEncodingName(), "US-ASCII");
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}}) {
        LexemeRecorder recorder;
        GuardLexer lexer(recorder);
        EXPECT_THROW(LexInChunks(lexer, "\"%e9\"", size), CharacterSetResult);
    }
}

TEST_F(ContentExchangeEncoding, ARunOfEscapesIsDecodedAsOneSequence) {
    InitializeEncoding("windows-1252", false);
    EXPECT_EQ(Lexed("\"caf%E9 %80\""), "\"caf\xc3\xa9 \xe2\x82\xac\"");
    InitializeEncoding("UTF-8", false);
    EXPECT_EQ(Lexed("\"%e2%82%ac%41\""), "\"\xe2\x82\xac"
                                         "A\"");
    // A UTF-8 encoding still rejects bytes that are not well-formed UTF-8.
    LexemeRecorder recorder;
    GuardLexer lexer(recorder);
    EXPECT_THROW(LexInChunks(lexer, "\"%c3%28\"", 0), CharacterSetResult);
    EXPECT_THROW(LexInChunks(lexer, "\"%e2%82\"", 1), CharacterSetResult);
}

} // namespace
