// The relevance parser's reactions to the lexer's reports.
#include "relevance/engine/syntax/GuardParser.h"

#include "relevance/engine/syntax/GuardParsingAction.h"
#include "relevance/engine/syntax/SyntaxErrors.h"

GuardParser::GuardParser(GuardRPNSemantics& semantics)
    : semantics(semantics), parser(GuardLanguage::TheGrammar(), semantics) {}

void GuardParser::Take(const GuardParsingAction& action) {
    parser.Append(action.PartOfSpeech());
    action.PushInto(semantics);
    parser.Shift();
}

void GuardParser::AcceptReservedPhrase(const GuardParsingAction* action) {
    Take(*action);
}

void GuardParser::AcceptOrdinaryPhrase(ConstData text) {
    parser.Append(GuardLanguage::ordinaryPhrase);
    semantics.PushPhrase(text);
    parser.Shift();
}

void GuardParser::AcceptPhraseOverflow() {
    throw PhraseTooLong();
}

void GuardParser::AcceptWordOverflow(TokenRange) {
    throw WordTooLong();
}

void GuardParser::Reset() {
    parser.Reset();
    semantics.Reset();
}

void GuardParser::AcceptOperator(TokenRange, const GuardParsingAction* action) {
    Take(*action);
}

void GuardParser::AcceptBadOperator(TokenRange) {
    throw InvalidOperator();
}

void GuardParser::AcceptQuotedString(TokenRange, ConstData bytes) {
    parser.Append(GuardLanguage::primaryTerm);
    semantics.PushString(bytes);
    parser.Shift();
}

void GuardParser::AcceptQuotedStringOverflow(TokenRange) {
    throw StringConstantTooLong();
}

void GuardParser::AcceptUnfinishedQuotedString(TokenRange) {
    throw UnfinishedStringConstant();
}

void GuardParser::AcceptQuotedStringEncodingError(TokenRange) {
    throw StringEncodingError();
}

void GuardParser::AcceptNumeral(TokenRange, std::uint64_t value) {
    parser.Append(GuardLanguage::primaryTerm);
    semantics.PushInteger(value);
    parser.Shift();
}

void GuardParser::AcceptNumeralOverflow(TokenRange) {
    throw IntegerConstantTooLarge();
}

void GuardParser::AcceptCharacter(TokenRange, std::uint8_t byte) {
    throw UnexpectedCharacter(byte);
}

void GuardParser::AcceptUnfinishedComment(TokenRange) {
    throw UnfinishedCommentError();
}

void GuardParser::AcceptEnd(TokenPosition) {
    parser.Flush();
}
