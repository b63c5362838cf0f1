// TimeParser: the front end of the time language. It takes the tokens of a TimeLexer and feeds
// them to a parser over one of the time grammars, whose actions build the result in a
// TimeRPNSemantics object. Any word, numeral or character the language has no place for, and
// any text the grammar does not accept, throws ParsingFailure.
#pragma once

#include "foundation/text/timeparse/ParserFrontEnd.h"
#include "foundation/text/timeparse/TimeLanguage.h"
#include "foundation/text/timeparse/TimeLexemeAcceptor.h"
#include "foundation/text/timeparse/TimeRPNSemantics.h"

class TimeParser : public TimeLexemeAcceptor {
public:
    // Both must outlive the parser.
    explicit TimeParser(TimeRPNSemantics& semantics,
                        const TimeLanguage::TimeGrammar& grammar = TimeLanguage::TheGrammar());

    void AcceptReservedWord(TokenRange range, TimeParsingAction action) override;
    // A word of up to three letters that is not reserved.
    void AcceptOrdinaryWord(TokenRange range, ConstData word) override;
    // A word of four letters or more.
    void AcceptWordOverflow(TokenRange range) override;
    // Called through the lexer's Start: resets the parser and the semantics object.
    void Reset() override;
    void AcceptOneDigit(std::uint32_t value) override;
    void AcceptTwoDigits(std::uint32_t value) override;
    void AcceptThreeDigits(std::uint32_t value) override;
    void AcceptFourDigits(std::uint32_t value) override;
    // Five digits or more.
    void AcceptOtherNumeral() override;
    // ',', ':', '+' and '-'; any other byte throws ParsingFailure.
    void AcceptCharacter(TokenRange range, std::uint8_t byte) override;
    void AcceptEnd(TokenPosition length) override;

private:
    void TakeNumeral(TimeLanguage::PartOfSpeech symbol, std::uint32_t value);

    ParserFrontEnd<TimeLanguage, TimeRPNSemantics> frontEnd;
};
