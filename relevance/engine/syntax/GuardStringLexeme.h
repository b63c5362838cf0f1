// GuardStringLexeme: a quoted string of relevance text. The content runs from the opening double
// quote to the next one; there are no backslash escapes. A "%" followed by two hexadecimal digits
// stands for one byte of the content exchange encoding, and a run of consecutive escapes is
// decoded together into UTF-8 (so one character may be written as several escapes; a double
// quote is written %22). All other bytes are copied as they stand. The decoded content goes into
// a fixed buffer that the owner supplies; content that does not fit is reported as an overflow
// at the closing quote.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/text/lexer/Lexeme.h"
#include "foundation/text/strings/AutoUString.h"

#include <cstdint>

class GuardStringLexemeAcceptor {
public:
    virtual ~GuardStringLexemeAcceptor() = default;
    // `bytes` (the decoded content) are valid only during the call.
    virtual void AcceptQuotedString(TokenRange range, ConstData bytes) = 0;
    // The decoded content is longer than the string buffer.
    virtual void AcceptQuotedStringOverflow(TokenRange range) = 0;
    // The text ended before the closing quote.
    virtual void AcceptUnfinishedQuotedString(TokenRange range) = 0;
    // A "%" not followed by two hexadecimal digits; `range` covers the escape read so far.
    virtual void AcceptQuotedStringEncodingError(TokenRange range) = 0;
};

class GuardStringLexeme : public Lexeme {
public:
    // `output` (the content buffer) must outlive the lexeme.
    GuardStringLexeme(Data output, GuardStringLexemeAcceptor& acceptor);

    void Start(TokenPosition position) override;
    // Throws the transcoder's CharacterSetResult when a run of escapes is not valid text in the
    // content exchange encoding.
    void Lex(TokenRange range, ConstBuffer& buffer) override;
    void End(TokenRange range) override;

private:
    // One step of reading the string: it consumes some bytes of `buffer` (at least one, unless
    // it finishes the string) and sets the next step. `position` is the position of the
    // buffer's cursor; steps keep it up to date.
    using Step = void (GuardStringLexeme::*)(ConstBuffer& buffer, TokenPosition& position);

    void StartQuotation(ConstBuffer& buffer, TokenPosition& position);
    void AddText(ConstBuffer& buffer, TokenPosition& position);
    void AddFirstDigit(ConstBuffer& buffer, TokenPosition& position);
    void AddSecondDigit(ConstBuffer& buffer, TokenPosition& position);
    void ContinuePercentEncode(ConstBuffer& buffer, TokenPosition& position);
    void IgnoreText(ConstBuffer& buffer, TokenPosition& position);

    // Appends one byte of an escape to the pending escape text and consumes it; reports an
    // encoding error when it is not a hexadecimal digit. Returns whether it was one.
    bool AddDigit(ConstBuffer& buffer, TokenPosition& position);
    // Decodes the pending run of escapes into the content.
    void DecodePendingEscapes();
    // Appends to the content, or marks the content as overflowed when the bytes do not fit.
    void AddToBuffer(ConstData bytes);
    void SendBuffer(TokenRange range);

    Step step = nullptr;
    BufferMaster output;
    bool overflow = false;
    std::uint8_t quote = '"';
    TokenPosition start = 0;
    // Where the escape being read began (its "%").
    TokenPosition escapeStart = 0;
    // The escapes of the current run, as read ("%41%42").
    AutoUString<UTF8> pendingEscapes;
    GuardStringLexemeAcceptor& acceptor;
};
