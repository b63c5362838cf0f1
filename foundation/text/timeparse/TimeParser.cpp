// Tokens of the time language to parser symbols. Numerals of one to four digits carry their
// value, so "0005" is the four-digit numeral 5.
#include "foundation/text/timeparse/TimeParser.h"

#include "foundation/text/grammar/ParsingFailure.h"

#include <array>

namespace {

using L = TimeLanguage;
using FrontEnd = ParserFrontEnd<L, TimeRPNSemantics>;

// Punctuation goes in as a symbol alone. The actions pop hour, minute and second as neighbours on
// the value stack, so a value pushed for a colon would be taken for one of them.
constexpr std::array<FrontEnd::CharacterSymbol, 4> kCharacters = {{
    {',', L::comma},
    {':', L::colon},
    {'+', L::plus},
    {'-', L::minus},
}};

} // namespace

TimeParser::TimeParser(TimeRPNSemantics& semantics, const TimeLanguage::TimeGrammar& grammar)
    : frontEnd(semantics, grammar) {}

void TimeParser::AcceptReservedWord(TokenRange, TimeParsingAction action) {
    // The word's value travels with its symbol: "fri" gives weekday and 5, "est" gives zoneName
    // and -18000.
    frontEnd.Take(action.symbol, action.value);
}

void TimeParser::AcceptOrdinaryWord(TokenRange, ConstData) {
    throw ParsingFailure();
}

void TimeParser::AcceptWordOverflow(TokenRange) {
    throw ParsingFailure();
}

void TimeParser::Reset() {
    frontEnd.Restart();
}

void TimeParser::TakeNumeral(TimeLanguage::PartOfSpeech symbol, std::uint32_t value) {
    // At most four digits: the value fits.
    frontEnd.Take(symbol, static_cast<std::int32_t>(value));
}

void TimeParser::AcceptOneDigit(std::uint32_t value) {
    TakeNumeral(L::oneDigit, value);
}

void TimeParser::AcceptTwoDigits(std::uint32_t value) {
    TakeNumeral(L::twoDigits, value);
}

// Only a year has a place for three digits, and it is taken as written: "103" is the year 103,
// while "03" goes through Add1900.
void TimeParser::AcceptThreeDigits(std::uint32_t value) {
    TakeNumeral(L::threeDigits, value);
}

void TimeParser::AcceptFourDigits(std::uint32_t value) {
    TakeNumeral(L::fourDigits, value);
}

void TimeParser::AcceptOtherNumeral() {
    throw ParsingFailure();
}

void TimeParser::AcceptCharacter(TokenRange, std::uint8_t byte) {
    frontEnd.TakeCharacter(byte, kCharacters);
}

void TimeParser::AcceptEnd(TokenPosition) {
    // The end decides whether the text was whole: "10:" fails only here, so what the semantics
    // object built counts only after this returns.
    frontEnd.Finish();
}
