// Tokens of the interval language to parser symbols.
#include "foundation/text/timeparse/IntervalParser.h"

#include "foundation/text/grammar/ParsingFailure.h"

#include <array>

namespace {

using L = IntervalLanguage;
using FrontEnd = ParserFrontEnd<L, IntervalRPNSemantics>;

constexpr std::array<FrontEnd::CharacterSymbol, 4> kCharacters = {{
    {'+', L::plus},
    {',', L::comma},
    {'-', L::minus},
    {':', L::colon},
}};

} // namespace

IntervalParser::IntervalParser(IntervalRPNSemantics& semantics)
    : frontEnd(semantics, IntervalLanguage::TheGrammar()) {}

void IntervalParser::AcceptReservedWord(TokenRange, IntervalLanguage::PartOfSpeech symbol) {
    frontEnd.Take(symbol);
}

void IntervalParser::AcceptOrdinaryWord(TokenRange, ConstData) {
    throw ParsingFailure();
}

void IntervalParser::AcceptWordOverflow(TokenRange) {
    throw ParsingFailure();
}

void IntervalParser::Reset() {
    frontEnd.Restart();
}

void IntervalParser::AcceptNumeral(double value) {
    frontEnd.Take(L::number, value);
}

void IntervalParser::AcceptCharacter(TokenRange, std::uint8_t byte) {
    frontEnd.TakeCharacter(byte, kCharacters);
}

void IntervalParser::AcceptEnd(TokenPosition) {
    frontEnd.Finish();
}
