// The errors of relevance text that cannot be read: the lexical errors that the parser throws
// when the lexer reports bad text, and the unfinished comment. A text the grammar does not accept
// throws ParsingFailure (foundation/text/grammar). They carry no text of their own, except the byte
// of UnexpectedCharacter; the callers make the user's messages.
//
// Each class has its destructor in SyntaxErrors.cpp, where its exception copier is registered.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

// A word of 64 bytes or more.
class WordTooLong : public DebuggableException {
public:
    WordTooLong() = default;
    WordTooLong(const WordTooLong&) = default;
    ~WordTooLong() override;
};

// The undelivered words of a phrase reached 512 bytes.
class PhraseTooLong : public DebuggableException {
public:
    PhraseTooLong() = default;
    PhraseTooLong(const PhraseTooLong&) = default;
    ~PhraseTooLong() override;
};

// Operator bytes that spell no operator ("!" without "=").
class InvalidOperator : public DebuggableException {
public:
    InvalidOperator() = default;
    InvalidOperator(const InvalidOperator&) = default;
    ~InvalidOperator() override;
};

// A quoted string whose decoded content exceeds 2,048 bytes.
class StringConstantTooLong : public DebuggableException {
public:
    StringConstantTooLong() = default;
    StringConstantTooLong(const StringConstantTooLong&) = default;
    ~StringConstantTooLong() override;
};

// The text ended inside a quoted string.
class UnfinishedStringConstant : public DebuggableException {
public:
    UnfinishedStringConstant() = default;
    UnfinishedStringConstant(const UnfinishedStringConstant&) = default;
    ~UnfinishedStringConstant() override;
};

// A "%" in a quoted string not followed by two hexadecimal digits.
class StringEncodingError : public DebuggableException {
public:
    StringEncodingError() = default;
    StringEncodingError(const StringEncodingError&) = default;
    ~StringEncodingError() override;
};

// A numeral above 18446744073709551615.
class IntegerConstantTooLarge : public DebuggableException {
public:
    IntegerConstantTooLarge() = default;
    IntegerConstantTooLarge(const IntegerConstantTooLarge&) = default;
    ~IntegerConstantTooLarge() override;
};

// A byte that starts no lexeme (".", "#", a byte from 128 up, a control byte, ...).
class UnexpectedCharacter : public DebuggableException {
public:
    explicit UnexpectedCharacter(std::uint8_t byte) : byte(byte) {}
    UnexpectedCharacter(const UnexpectedCharacter&) = default;
    ~UnexpectedCharacter() override;

    std::uint8_t Byte() const { return byte; }

private:
    std::uint8_t byte;
};

// The text ended inside a comment.
class UnfinishedCommentError : public DebuggableException {
public:
    UnfinishedCommentError() = default;
    UnfinishedCommentError(const UnfinishedCommentError&) = default;
    ~UnfinishedCommentError() override;
};
