// IntervalParser: the front end of the interval language. It takes the tokens of an
// IntervalLexer and feeds them to a parser over IntervalLanguage::TheGrammar(), whose actions
// compute the duration in an IntervalRPNSemantics object. Any word but "day" and "days", any
// character the language has no place for, and any text the grammar does not accept, throws
// ParsingFailure.
#pragma once

#include "foundation/text/timeparse/IntervalLanguage.h"
#include "foundation/text/timeparse/IntervalLexemeAcceptor.h"
#include "foundation/text/timeparse/IntervalRPNSemantics.h"
#include "foundation/text/timeparse/ParserFrontEnd.h"

class IntervalParser : public IntervalLexemeAcceptor {
public:
    // `semantics` must outlive the parser.
    explicit IntervalParser(IntervalRPNSemantics& semantics);

    void AcceptReservedWord(TokenRange range, IntervalLanguage::PartOfSpeech symbol) override;
    void AcceptOrdinaryWord(TokenRange range, ConstData word) override;
    void AcceptWordOverflow(TokenRange range) override;
    // Called through the lexer's Start: resets the parser and the semantics object.
    void Reset() override;
    void AcceptNumeral(double value) override;
    // '+', ',', '-' and ':'; any other byte throws ParsingFailure.
    void AcceptCharacter(TokenRange range, std::uint8_t byte) override;
    void AcceptEnd(TokenPosition length) override;

private:
    ParserFrontEnd<IntervalLanguage, IntervalRPNSemantics> frontEnd;
};
