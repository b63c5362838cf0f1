// Comments of relevance text: "/*" up to the next "*/", which produce nothing. Comments do not
// nest, and the asterisk of the opening "/*" never counts towards the closing pair, so "/*/"
// leaves the comment open. GuardCommentLexeme reads a comment; GuardCommentOrOperatorLexeme is
// what the lexer chooses for every token that starts with "/": it looks at the next byte, which
// may come in a later chunk, and hands the token to the comment lexeme (after "/*") or to the
// lexer's operator lexeme (the division operator "/").
#pragma once

#include "foundation/text/lexer/Lexeme.h"

#include <cstdint>

class GuardCommentLexemeAcceptor {
public:
    virtual ~GuardCommentLexemeAcceptor() = default;
    // The text ended inside a comment; `range` runs from the comment's start to the end.
    virtual void AcceptUnfinishedComment(TokenRange range) = 0;
};

class GuardCommentLexeme : public Lexeme {
public:
    explicit GuardCommentLexeme(GuardCommentLexemeAcceptor& acceptor) : acceptor(acceptor) {}

    void Start(TokenPosition position) override;
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

private:
    enum class State : std::uint8_t { opening, inside, closed };

    // Takes the "/" and the "*" of the opening, which may come in two chunks.
    void LexCommentStart(ConstBuffer& buffer);
    // Takes the body up to and including the closing "*/", or all of the chunk.
    void LexCommentBody(ConstBuffer& buffer);

    GuardCommentLexemeAcceptor& acceptor;
    State state = State::opening;
    // The last byte of the previous chunk was an asterisk of the body.
    bool lastWasAsterisk = false;
    bool slashTaken = false;
};

class GuardCommentOrOperatorLexeme : public Lexeme {
public:
    // `operatorLexeme` reads the division operator; it must outlive this lexeme.
    GuardCommentOrOperatorLexeme(GuardCommentLexemeAcceptor& acceptor, Lexeme& operatorLexeme)
        : comment(acceptor), operatorLexeme(operatorLexeme) {}

    void Start(TokenPosition position) override;
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

private:
    // Chooses by the byte after the slash, or takes the slash and waits when this chunk has none.
    void ChooseLexeme(ConstBuffer& buffer);
    // Starts `lexeme` as the chosen one, giving it the slash when an earlier chunk held it.
    void Choose(Lexeme& lexeme);
    // Hands the slash taken from an earlier chunk to the chosen lexeme.
    void SendSlash();

    GuardCommentLexeme comment;
    Lexeme& operatorLexeme;
    Lexeme* chosen = nullptr;
    TokenPosition start = 0;
    bool slashTaken = false;
};
