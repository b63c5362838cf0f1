// GuardLexer: cuts relevance text into lexemes and hands each to a GuardLexemeAcceptor as soon
// as its end is seen. The text arrives as UTF-8 bytes in any number of chunks (Start, Receive...,
// ReceiveEnd); a lexeme may be split across chunks anywhere. The first byte of a lexeme picks its
// kind:
//  1. white space (tab, LF, CR, blank) is skipped;
//  2. a letter or "_" starts a phrase: words (letters, digits, "_", apostrophes), compared in
//     small letters, cut into reserved phrases ("is not equal to ") and ordinary phrases, with
//     the words "a", "an" and "the" ignored;
//  3. a double quote starts a quoted string with percent escapes;
//  4. a digit starts a decimal numeral (unsigned 64-bit, no sign, no fraction);
//  5. "/" starts a comment ("/*" ... "*/") or is the division operator;
//  6. the other operator bytes start the longest operator ("<=", "!=", "(", "|", ...);
//  7. any other byte is an unexpected character, reported alone.
// Lexing needs no heap memory except to decode a run of percent escapes: words, phrases and
// strings go to fixed buffers inside the lexer (64, 512 and 2,048 bytes).
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/TokenTable.h"
#include "foundation/text/lexer/CharacterLexeme.h"
#include "foundation/text/lexer/IgnoredTextLexeme.h"
#include "foundation/text/lexer/Lexer.h"
#include "foundation/text/lexer/NumeralLexeme.h"
#include "relevance/engine/syntax/GuardCommentLexeme.h"
#include "relevance/engine/syntax/GuardLexemeAcceptor.h"
#include "relevance/engine/syntax/GuardStringLexeme.h"
#include "relevance/engine/syntax/OperatorLexeme.h"
#include "relevance/engine/syntax/PhraseLexeme.h"

#include <array>
#include <cstdint>

class GuardParsingAction;

class GuardLexer : public Lexer {
public:
    // The most bytes of decoded content a quoted string may have.
    static constexpr std::uint32_t stringBufferSize = 2048;

    // The acceptor must outlive the lexer. Call Start before the first text.
    explicit GuardLexer(GuardLexemeAcceptor& acceptor);

    // The bytes that start an operator: ! & ( ) * + , - / ; < = > |
    static const ByteSet& OperatorStarters();
    // The bytes of a word after its first: the apostrophe, digits, letters and "_".
    static const ByteSet& WordBody();
    // The sixteen operator tokens and their actions.
    static const TokenTable<const GuardParsingAction*>& Operators();
    // "a", "an", "the".
    static const TokenTable<std::uint32_t>& IgnoredWords();
    // The 43 reserved phrases and their actions, each ending with one blank.
    static const TokenTable<const GuardParsingAction*>& ReservedPhrases();
    // Touches every table and set. They are all constant data, ready before any code runs; this
    // stays as the one place where start-up code can make sure of that.
    static void InitializeStaticData();

protected:
    Lexeme& ChooseLexeme(std::uint8_t firstByte) override;

private:
    enum class Kind : std::uint8_t;
    // The kind of lexeme that each byte starts, by the sets below.
    static const std::array<Kind, 256>& Kinds();

    std::uint8_t stringBuffer[stringBufferSize];
    PhraseLexeme<const GuardParsingAction*> phraseLexeme;
    OperatorLexeme<const GuardParsingAction*> operatorLexeme;
    GuardStringLexeme stringLexeme;
    GuardCommentOrOperatorLexeme commentOrOperatorLexeme;
    NumeralLexeme numeralLexeme;
    IgnoredTextLexeme whiteSpaceLexeme;
    CharacterLexeme characterLexeme;
    ByteSet whiteSpace;
    const std::array<Kind, 256>& kinds;
};
