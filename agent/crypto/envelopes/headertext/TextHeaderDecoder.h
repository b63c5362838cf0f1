// TextHeaderDecoder: reads a header value that may hold encoded words ("=?" charset "?" B or Q
// "?" text "?=") as a byte stream and hands its runs to a MulticharsetTextReceiver: plain text
// in the default character set, each encoded word decoded in the set it names. Linear white space
// between two encoded words is dropped; anything that turns out not to be an encoded word is
// plain text. QDecodingDataMaker decodes the "Q" encoding. Storage is fixed: at most 85 bytes
// are held back between pieces.
#pragma once

#include "agent/crypto/envelopes/headertext/MulticharsetTextReceiver.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/mime/TransferDecoding.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/LineMaker.h"

#include <array>
#include <cstdint>

// Decodes the "Q" form of encoded words: "_" is a space, "=" and two hexadecimal digits (either
// case) the byte they spell; any other "=" is literal. An escape cut at the end of a piece is
// completed by the next one; one still open at the end of the stream is passed on as it stands.
class QDecodingDataMaker : public DataReceiver {
public:
    DataReceiver& operator()(DataReceiver& target) {
        target_ = &target;
        return *this;
    }

    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    // Completes a held partial escape from the front of `bytes`; returns the bytes left.
    ConstData CompletePartial(ConstData bytes);
    void PassPartial();

    DataReceiver* target_ = nullptr;
    std::array<std::uint8_t, 3> partial_{};
    std::uint32_t partialSize_ = 0;
};

class TextHeaderDecoder : public DataReceiver {
public:
    // An encoded word whose encoding is not exactly one of "B", "b", "Q", "q". It never leaves
    // the decoder: such a word is passed on as plain text.
    class UnknownTransferEncodingTag : public DebuggableException {};

    TextHeaderDecoder();
    TextHeaderDecoder(const TextHeaderDecoder&) = delete;
    TextHeaderDecoder& operator=(const TextHeaderDecoder&) = delete;

    // Binds the consumer, which must outlive the stream; returns the decoder.
    DataReceiver& operator()(MulticharsetTextReceiver& receiver) {
        receiver_ = &receiver;
        return *this;
    }

    void Start() override;
    void Receive(ConstData bytes) override;
    // Passes every held byte on as what it is at this point (plain text, or the text of an
    // unterminated encoded word), ends the current run and the consumer's stream.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

    // The held-back bytes never exceed this.
    static constexpr std::uint32_t heldCapacity = 85;

private:
    enum class State {
        plainText,
        sawEquals,
        charset,
        encoding,
        encodedText,
        sawQuestion,
        whiteSpace
    };

    void Step(std::uint8_t byte);
    void StepWhiteSpace(std::uint8_t byte);
    void StepEncoding(std::uint8_t byte);
    void StepSawQuestion(std::uint8_t byte);
    // Passes what was consumed and is not held back to the current run (a new default-charset
    // run when there is none) and keeps the held-back bytes.
    void Flush();
    void EndRun();
    // Starts the decoder that the held "=?charset?X?" names; throws UnknownTransferEncodingTag.
    void StartDecoder();
    void HoldMore(std::uint32_t limit);

    MulticharsetTextReceiver* receiver_ = nullptr;
    DataReceiver* run_ = nullptr;
    State state_ = State::plainText;
    ConstData piece_;
    std::uint32_t cursor_ = 0;
    std::uint32_t passed_ = 0;
    std::uint32_t heldCount_ = 0;
    std::array<std::uint8_t, heldCapacity> held_{};
    std::uint32_t heldSize_ = 0;
    LineMaker base64Lines_;
    Base64DecodingDataMaker base64_;
    QDecodingDataMaker q_;
};
