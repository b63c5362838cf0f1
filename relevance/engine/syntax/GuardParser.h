// GuardParser: the relevance parser. It is the acceptor of a GuardLexer and feeds the lexemes to
// a shift-reduce parser over the relevance grammar, which drives a GuardRPNSemantics (the guard
// automaton) in reverse-Polish order: for every token it first announces the token's part of
// speech (which runs the reductions the token makes due, so the operands on its left are built
// first), then pushes the token's value, then shifts it.
//
// Every failure is thrown: the lexical errors of SyntaxErrors.h at the first bad lexeme,
// ParsingFailure for a text the grammar does not accept, and whatever the semantics throws (a
// binding error from FinishExpression may thus take the place of a ParsingFailure that would
// follow it). After a failure the parser is of no use until the lexer's Start resets it.
#pragma once

#include "foundation/text/grammar/Parser.h"
#include "relevance/engine/syntax/GuardLanguage.h"
#include "relevance/engine/syntax/GuardLexemeAcceptor.h"
#include "relevance/engine/syntax/GuardRPNSemantics.h"

class GuardParser : public GuardLexemeAcceptor {
public:
    // The semantics must outlive the parser.
    explicit GuardParser(GuardRPNSemantics& semantics);

    void AcceptReservedPhrase(const GuardParsingAction* action) override;
    void AcceptOrdinaryPhrase(ConstData text) override;
    // Throws PhraseTooLong.
    void AcceptPhraseOverflow() override;
    // Throws WordTooLong.
    void AcceptWordOverflow(TokenRange range) override;
    // Resets the parser, then the semantics.
    void Reset() override;
    void AcceptOperator(TokenRange range, const GuardParsingAction* action) override;
    // Throws InvalidOperator.
    void AcceptBadOperator(TokenRange range) override;
    void AcceptQuotedString(TokenRange range, ConstData bytes) override;
    // Throws StringConstantTooLong.
    void AcceptQuotedStringOverflow(TokenRange range) override;
    // Throws UnfinishedStringConstant.
    void AcceptUnfinishedQuotedString(TokenRange range) override;
    // Throws StringEncodingError.
    void AcceptQuotedStringEncodingError(TokenRange range) override;
    void AcceptNumeral(TokenRange range, std::uint64_t value) override;
    // Throws IntegerConstantTooLarge.
    void AcceptNumeralOverflow(TokenRange range) override;
    // Throws UnexpectedCharacter with the byte.
    void AcceptCharacter(TokenRange range, std::uint8_t byte) override;
    // Throws UnfinishedCommentError.
    void AcceptUnfinishedComment(TokenRange range) override;
    // Reduces the whole expression; throws ParsingFailure when the text is not one.
    void AcceptEnd(TokenPosition length) override;

private:
    // A reserved phrase or operator: its part of speech, then its value, if any.
    void Take(const GuardParsingAction& action);

    GuardRPNSemantics& semantics;
    Parser<GuardLanguage, GuardRPNSemantics> parser;
};
