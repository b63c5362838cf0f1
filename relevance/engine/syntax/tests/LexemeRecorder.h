// Test support: a GuardLexemeAcceptor that writes every report of the lexer as a short text, and
// a helper that lexes a text in chunks of a given size. Reports:
//
//   'operating system'   an ordinary phrase        #of, #equal     a reserved phrase (action name)
//   <=  (                an operator (its token)   "AB"            a quoted string's content
//   42                   a numeral                 !BadOperator    an error report (see below)
//
// Errors: !WordOverflow, !PhraseOverflow, !BadOperator, !StringOverflow, !UnfinishedString,
// !StringEncoding, !NumeralOverflow, !Character(2e) (the byte in hex), !UnfinishedComment.
// The byte ranges of the reports that carry one are kept apart, so that a test can compare them
// between two ways of chunking without writing them all out.
#pragma once

#include "relevance/engine/syntax/GuardActions.h"
#include "relevance/engine/syntax/GuardLexemeAcceptor.h"
#include "relevance/engine/syntax/GuardLexer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// The name of a reserved phrase's action ("equal", "notExists", ...).
inline std::string PhraseActionName(const GuardParsingAction* action) {
    using W = GuardPhraseActions;
    static const std::pair<const GuardParsingAction*, const char*> names[] = {
        {&W::as, "as"},
        {&W::exists, "exists"},
        {&W::notExists, "notExists"},
        {&W::of, "of"},
        {&W::logicalNot, "logicalNot"},
        {&W::whose, "whose"},
        {&W::it, "it"},
        {&W::modulo, "modulo"},
        {&W::equal, "equal"},
        {&W::less, "less"},
        {&W::lessOrEqual, "lessOrEqual"},
        {&W::notEqual, "notEqual"},
        {&W::greater, "greater"},
        {&W::greaterOrEqual, "greaterOrEqual"},
        {&W::notLess, "notLess"},
        {&W::notLessOrEqual, "notLessOrEqual"},
        {&W::notGreater, "notGreater"},
        {&W::notGreaterOrEqual, "notGreaterOrEqual"},
        {&W::startsWith, "startsWith"},
        {&W::endsWith, "endsWith"},
        {&W::contains, "contains"},
        {&W::notStartsWith, "notStartsWith"},
        {&W::notEndsWith, "notEndsWith"},
        {&W::notContains, "notContains"},
        {&W::containedBy, "containedBy"},
        {&W::notContainedBy, "notContainedBy"},
        {&W::logicalAnd, "logicalAnd"},
        {&W::logicalOr, "logicalOr"},
        {&W::ifKeyword, "ifKeyword"},
        {&W::thenKeyword, "thenKeyword"},
        {&W::elseKeyword, "elseKeyword"},
    };
    for (const auto& [known, name] : names) {
        if (known == action) return name;
    }
    return "?";
}

// The token of an operator action (each is in the operator table once).
inline std::string OperatorToken(const GuardParsingAction* action) {
    for (const auto& entry : GuardLexer::Operators()) {
        if (entry.value == action) return entry.word;
    }
    return "?";
}

class LexemeRecorder : public GuardLexemeAcceptor {
public:
    std::vector<std::string> reports;
    std::vector<TokenRange> ranges;
    bool ended = false;

    void Reset() override {
        reports.clear();
        ranges.clear();
        ended = false;
    }
    void AcceptReservedPhrase(const GuardParsingAction* action) override {
        reports.push_back("#" + PhraseActionName(action));
    }
    void AcceptOrdinaryPhrase(ConstData text) override {
        reports.push_back("'" + MakeString(text) + "'");
    }
    void AcceptPhraseOverflow() override { reports.push_back("!PhraseOverflow"); }
    void AcceptWordOverflow(TokenRange range) override { Report("!WordOverflow", range); }
    void AcceptOperator(TokenRange range, const GuardParsingAction* action) override {
        Report(OperatorToken(action), range);
    }
    void AcceptBadOperator(TokenRange range) override { Report("!BadOperator", range); }
    void AcceptQuotedString(TokenRange range, ConstData bytes) override {
        Report('"' + MakeString(bytes) + '"', range);
    }
    void AcceptQuotedStringOverflow(TokenRange range) override { Report("!StringOverflow", range); }
    void AcceptUnfinishedQuotedString(TokenRange range) override {
        Report("!UnfinishedString", range);
    }
    void AcceptQuotedStringEncodingError(TokenRange range) override {
        Report("!StringEncoding", range);
    }
    void AcceptNumeral(TokenRange range, std::uint64_t value) override {
        Report(std::to_string(value), range);
    }
    void AcceptNumeralOverflow(TokenRange range) override { Report("!NumeralOverflow", range); }
    void AcceptCharacter(TokenRange range, std::uint8_t byte) override {
        char text[32];
        std::snprintf(text, sizeof text, "!Character(%02x)", byte);
        Report(text, range);
    }
    void AcceptUnfinishedComment(TokenRange range) override { Report("!UnfinishedComment", range); }
    void AcceptEnd(TokenPosition length) override {
        ended = true;
        ranges.push_back(TokenRange{length, length});
    }

private:
    void Report(std::string text, TokenRange range) {
        reports.push_back(std::move(text));
        ranges.push_back(range);
    }
};

// Starts `lexer`, hands it `text` in chunks of `chunkSize` bytes (the whole text at once for 0),
// and ends it.
inline void LexInChunks(GuardLexer& lexer, const std::string& text, std::size_t chunkSize) {
    lexer.Start();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t step = chunkSize == 0 ? std::max<std::size_t>(text.size(), 1) : chunkSize;
    for (std::size_t at = 0; at < text.size(); at += step) {
        const std::size_t size = std::min(step, text.size() - at);
        lexer.Receive(ConstData(bytes + at, size));
    }
    lexer.ReceiveEnd();
}
