// The relevance lexer: its constant tables and sets, and the choice of a lexeme by the first
// byte of a token.
#include "relevance/engine/syntax/GuardLexer.h"

#include "foundation/core/bytes/Ascii.h"
#include "relevance/engine/syntax/GuardActions.h"

namespace {

using Entry = TokenTableAssociation<const GuardParsingAction*>;
using O = GuardOperatorActions;
using W = GuardPhraseActions;

constexpr ByteSet operatorStarterSet = ByteSet::Of("!&()*+,-/;<=>|");
constexpr ByteSet wordBodySet = ByteSet::Of("'_") | ByteSet::Range('0', '9') |
                                ByteSet::Range('A', 'Z') | ByteSet::Range('a', 'z');

// Sorted by bytewise comparison of the tokens, closed by a null token.
constexpr Entry operatorEntries[] = {
    {"!=", &O::notEqual}, {"&", &O::concatenate}, {"(", &O::open},
    {")", &O::close},     {"*", &O::times},       {"+", &O::plus},
    {",", &O::comma},     {"-", &O::minus},       {"/", &O::divide},
    {";", &O::collect},   {"<", &O::less},        {"<=", &O::lessOrEqual},
    {"=", &O::equal},     {">", &O::greater},     {">=", &O::greaterOrEqual},
    {"|", &O::bar},       {nullptr, nullptr},
};

constexpr TokenTableAssociation<std::uint32_t> ignoredWordEntries[] = {
    {"a", 0}, {"an", 0}, {"the", 0}, {nullptr, 0}};

// Sorted as above; the blank that ends every phrase sorts before any letter, so "exist " comes
// before "exist no " and both before "exists ".
constexpr Entry reservedPhraseEntries[] = {
    {"and ", &W::logicalAnd},
    {"as ", &W::as},
    {"contains ", &W::contains},
    {"does not contain ", &W::notContains},
    {"does not end with ", &W::notEndsWith},
    {"does not equal ", &W::notEqual},
    {"does not start with ", &W::notStartsWith},
    {"else ", &W::elseKeyword},
    {"ends with ", &W::endsWith},
    {"equals ", &W::equal},
    {"exist ", &W::exists},
    {"exist no ", &W::notExists},
    {"exists ", &W::exists},
    {"exists no ", &W::notExists},
    {"if ", &W::ifKeyword},
    {"is ", &W::equal},
    {"is contained by ", &W::containedBy},
    {"is equal to ", &W::equal},
    {"is greater than ", &W::greater},
    {"is greater than or equal to ", &W::greaterOrEqual},
    {"is less than ", &W::less},
    {"is less than or equal to ", &W::lessOrEqual},
    {"is not ", &W::notEqual},
    {"is not contained by ", &W::notContainedBy},
    {"is not equal to ", &W::notEqual},
    {"is not greater than ", &W::notGreater},
    {"is not greater than or equal to ", &W::notGreaterOrEqual},
    {"is not less than ", &W::notLess},
    {"is not less than or equal to ", &W::notLessOrEqual},
    {"it ", &W::it},
    {"mod ", &W::modulo},
    {"not ", &W::logicalNot},
    {"of ", &W::of},
    {"or ", &W::logicalOr},
    {"starts with ", &W::startsWith},
    {"then ", &W::thenKeyword},
    {"there do not exist ", &W::notExists},
    {"there does not exist ", &W::notExists},
    {"there exist ", &W::exists},
    {"there exist no ", &W::notExists},
    {"there exists ", &W::exists},
    {"there exists no ", &W::notExists},
    {"whose ", &W::whose},
    {nullptr, nullptr},
};

constinit const TokenTable<const GuardParsingAction*> operatorTable(operatorEntries);
constinit const TokenTable<std::uint32_t> ignoredWordTable(ignoredWordEntries);
constinit const TokenTable<const GuardParsingAction*> reservedPhraseTable(reservedPhraseEntries);

} // namespace

GuardLexer::GuardLexer(GuardLexemeAcceptor& acceptor)
    : Lexer(acceptor), phraseLexeme(acceptor, WordBody(), ReservedPhrases(), IgnoredWords()),
      operatorLexeme(Operators(), acceptor),
      stringLexeme(Data(stringBuffer, stringBuffer + stringBufferSize), acceptor),
      commentOrOperatorLexeme(acceptor, operatorLexeme), numeralLexeme(acceptor),
      whiteSpaceLexeme(Ascii::WhiteSpace()), characterLexeme(acceptor),
      whiteSpace(Ascii::WhiteSpace()), kinds(Kinds()) {
    // White space between lexemes is only swallowed: the driver passes over it itself.
    SkipBetweenTokens(whiteSpace);
}

const ByteSet& GuardLexer::OperatorStarters() {
    return operatorStarterSet;
}

const ByteSet& GuardLexer::WordBody() {
    return wordBodySet;
}

const TokenTable<const GuardParsingAction*>& GuardLexer::Operators() {
    return operatorTable;
}

const TokenTable<std::uint32_t>& GuardLexer::IgnoredWords() {
    return ignoredWordTable;
}

const TokenTable<const GuardParsingAction*>& GuardLexer::ReservedPhrases() {
    return reservedPhraseTable;
}

void GuardLexer::InitializeStaticData() {
    OperatorStarters();
    WordBody();
    Operators();
    IgnoredWords();
    ReservedPhrases();
    Kinds();
    Ascii::LowerCase();
}

// The kind of lexeme a byte starts: the first of the tests in Kinds() that the byte passes.
enum class GuardLexer::Kind : std::uint8_t {
    whiteSpace,
    phrase,
    string,
    numeral,
    commentOrOperator,
    operatorToken,
    character,
};

const std::array<GuardLexer::Kind, 256>& GuardLexer::Kinds() {
    static const std::array<Kind, 256> kinds = [] {
        std::array<Kind, 256> made{};
        for (unsigned value = 0; value < 256; ++value) {
            const auto byte = static_cast<std::uint8_t>(value);
            made[value] = Ascii::WhiteSpace().Contains(byte)    ? Kind::whiteSpace
                          : Ascii::Alphabetic_().Contains(byte) ? Kind::phrase
                          : byte == '"'                         ? Kind::string
                          : Ascii::Numeric().Contains(byte)     ? Kind::numeral
                          : byte == '/'                         ? Kind::commentOrOperator
                          : OperatorStarters().Contains(byte)   ? Kind::operatorToken
                                                                : Kind::character;
        }
        return made;
    }();
    return kinds;
}

Lexeme& GuardLexer::ChooseLexeme(std::uint8_t firstByte) {
    switch (kinds[firstByte]) {
    case Kind::whiteSpace:
        return whiteSpaceLexeme;
    case Kind::phrase:
        return phraseLexeme;
    case Kind::string:
        return stringLexeme;
    case Kind::numeral:
        return numeralLexeme;
    case Kind::commentOrOperator:
        return commentOrOperatorLexeme;
    case Kind::operatorToken:
        return operatorLexeme;
    case Kind::character:
        break;
    }
    return characterLexeme;
}
