// The lexer of structured header fields (atoms, quoted strings, comments, domain literals and
// special characters) and the interface of its consumers. The field value may arrive in any
// number of pieces; a piece boundary may fall anywhere, even inside a lexeme or an escape.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/streams/DataReceiver.h"

#include <array>
#include <cstdint>

// A byte that can start no lexeme, or a Content-Type element after the wrong special character.
class InvalidMIMEData : public DebuggableException {};

// A set of byte values.
class MIMEByteSet {
public:
    constexpr MIMEByteSet() = default;
    constexpr MIMEByteSet(const char* members) {
        for (; *members != 0; ++members)
            bits_[static_cast<std::uint8_t>(*members)] = true;
    }
    constexpr bool Contains(std::uint8_t byte) const { return bits_[byte]; }

private:
    std::array<bool, 256> bits_{};
};

class StructuredFieldReceiver {
public:
    virtual ~StructuredFieldReceiver() = default;

    // optional: a field reader overrides the tokens it needs; the others are skipped unread
    virtual void Start() {}
    // optional: a field reader overrides the tokens it needs; the others are skipped unread
    virtual void ReceiveSpecialCharacter(unsigned char) {}
    virtual DataReceiver& StartAtom() { return DataReceiver::Ignore(); }
    // By default a quoted string is read like an atom.
    virtual DataReceiver& StartQuotedString() { return StartAtom(); }
    virtual DataReceiver& StartDomainLiteral() { return DataReceiver::Ignore(); }
    virtual DataReceiver& StartComment() { return DataReceiver::Ignore(); }
    // optional: a field reader overrides the tokens it needs; the others are skipped unread
    virtual void ReceiveEnd() {}

    // Bytes the lexer reports as specials besides its own.
    const MIMEByteSet* extraSpecial = &noExtraSpecial;

private:
    static constexpr MIMEByteSet noExtraSpecial{};
};

class StructuredFieldMaker : public DataReceiver {
public:
    // ) , . : ; < > @ \ ]
    static const MIMEByteSet special;
    // Every byte but 0-31, space and ( ) < > @ , ; : \ " . [ ]; 127-255 included.
    static const MIMEByteSet allowed;

    StructuredFieldMaker() = default;
    explicit StructuredFieldMaker(StructuredFieldReceiver& receiver) : receiver_(&receiver) {}

    // Binds the receiver and returns the maker, ready to be handed out as a field's receiver.
    DataReceiver& operator()(StructuredFieldReceiver& receiver);

    void Start() override;
    // Throws InvalidMIMEData for a control byte, CR or LF between lexemes.
    void Receive(ConstData bytes) override;
    // Ends the lexeme in progress (an unterminated one with what it has), then the receiver.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    enum class State { between, atom, quoted, comment, domain };

    void EndLexeme();
    // Consumes the bytes of a quoted string, comment or domain literal up to its end.
    const std::uint8_t* ReceiveDelimited(const std::uint8_t* p, const std::uint8_t* end);

    StructuredFieldReceiver* receiver_ = nullptr;
    DataReceiver* lexeme_ = &DataReceiver::Ignore();
    bool escaped_ = false;
    unsigned depth_ = 0;
    State state_ = State::between;
};
