// OperatorLexeme<T>: the longest run of bytes that begins some operator of a token table ("<="
// rather than "<"). The first byte that no operator goes on with ends the token and is left for
// the next one; the token is then an operator when its bytes spell one exactly and a bad
// operator otherwise ("!" without "="). So "=<" is "=" and "<", and "==" is two "=".
#pragma once

#include "foundation/core/bytes/TokenTable.h"
#include "foundation/text/lexer/Lexeme.h"
#include "relevance/engine/syntax/TokenTableCursor.h"

#include <cstdint>

template <class T>
class OperatorLexemeAcceptor {
public:
    virtual ~OperatorLexemeAcceptor() = default;
    virtual void AcceptOperator(TokenRange range, T value) = 0;
    // Operator bytes that spell no operator.
    virtual void AcceptBadOperator(TokenRange range) = 0;
};

template <class T>
class OperatorLexeme : public Lexeme {
public:
    // The table must outlive the lexeme.
    OperatorLexeme(const TokenTable<T>& operators, OperatorLexemeAcceptor<T>& acceptor)
        : cursor(operators), acceptor(acceptor) {}

    void Start(TokenPosition) override { cursor.Reset(); }

    void Lex(TokenRange range, ConstBuffer& buffer) override {
        TokenPosition end = range.second;
        while (!buffer.IsEmpty()) {
            const std::uint8_t byte = *buffer.Cursor();
            if (!cursor.LookForIfContinued(byte)) {
                if (cursor.Depth() != 0) {
                    Deliver(TokenRange{range.first, end});
                    return;
                }
                // A byte that starts no operator at all still makes a (bad) token of one byte.
                cursor.LookFor(byte);
            }
            buffer.Skip(1);
            ++end;
        }
    }

    void End(TokenRange range) override { Deliver(range); }

private:
    void Deliver(TokenRange range) {
        if (cursor.ExactMatch()) {
            acceptor.AcceptOperator(range, cursor.Value());
        } else {
            acceptor.AcceptBadOperator(range);
        }
    }

    TokenTableCursor<T> cursor;
    OperatorLexemeAcceptor<T>& acceptor;
};
