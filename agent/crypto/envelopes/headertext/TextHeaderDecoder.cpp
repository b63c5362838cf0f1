// The encoded-word state machine of header text and the "Q" decoder.
//
// The decoder consumes a piece byte by byte. Bytes that may begin or end an encoded word are
// held back (the held count, counted back from the last consumed byte) until the machine knows
// what they are; at the end of every piece, and where a word begins or ends, everything consumed
// and not held is passed to the current run. Held bytes that outlive a piece move to a fixed
// buffer and are passed before the next piece's bytes.
#include "agent/crypto/envelopes/headertext/TextHeaderDecoder.h"

#include "foundation/core/bytes/Ascii.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsQHexDigit(std::uint8_t byte) {
    return Ascii::HexDigits().Contains(byte);
}

std::uint8_t QEscapeValue(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint8_t>(Ascii::HexDigitValue(high) * 16 + Ascii::HexDigitValue(low));
}

// Text behind the charset of a word held as "=?" charset "?" X "?".
constexpr std::uint32_t encodedWordFrameSize = 5;
// A charset name longer than 80 bytes makes the would-be word plain text.
constexpr std::uint32_t charsetHoldLimit = 82;
// White space held after an encoded word, at most.
constexpr std::uint32_t whiteSpaceHoldLimit = 84;

} // namespace

void QDecodingDataMaker::Start() {
    partialSize_ = 0;
    target_->Start();
}

void QDecodingDataMaker::PassPartial() {
    if (partialSize_ > 0) target_->Receive(ConstData(partial_.data(), partialSize_));
    partialSize_ = 0;
}

ConstData QDecodingDataMaker::CompletePartial(ConstData bytes) {
    const std::uint8_t* next = bytes.begin();
    while (partialSize_ > 0 && next != bytes.end()) {
        if (!IsQHexDigit(*next)) {
            PassPartial();
            break;
        }
        partial_[partialSize_++] = *next++;
        if (partialSize_ == partial_.size()) {
            const std::uint8_t decoded = QEscapeValue(partial_[1], partial_[2]);
            target_->Receive(ConstData(&decoded, 1));
            partialSize_ = 0;
        }
    }
    return ConstData(next, bytes.end());
}

void QDecodingDataMaker::Receive(ConstData bytes) {
    bytes = CompletePartial(bytes);
    if (partialSize_ > 0) return;
    const std::uint8_t* const end = bytes.end();
    const std::uint8_t* start = bytes.begin();
    auto passText = [&](const std::uint8_t* upTo) {
        if (start < upTo) target_->Receive(ConstData(start, upTo));
    };
    for (const std::uint8_t* at = start; at != end; ++at) {
        if (*at == '_') {
            passText(at);
            target_->Receive(ConstData(" "));
            start = at + 1;
            continue;
        }
        if (*at != '=') continue;
        const auto left = static_cast<std::uint32_t>(end - at);
        if (left >= 3 && IsQHexDigit(at[1]) && IsQHexDigit(at[2])) {
            passText(at);
            const std::uint8_t decoded = QEscapeValue(at[1], at[2]);
            target_->Receive(ConstData(&decoded, 1));
            at += 2;
            start = at + 1;
        } else if (left == 1 || (left == 2 && IsQHexDigit(at[1]))) {
            passText(at);
            std::copy(at, end, partial_.begin());
            partialSize_ = left;
            return;
        }
    }
    passText(end);
}

void QDecodingDataMaker::ReceiveEnd() {
    PassPartial();
    target_->ReceiveEnd();
}

TextHeaderDecoder::TextHeaderDecoder() {
    base64Lines_.receiver = &base64_;
}

void TextHeaderDecoder::Start() {
    run_ = nullptr;
    state_ = State::plainText;
    piece_ = ConstData();
    cursor_ = passed_ = 0;
    heldCount_ = heldSize_ = 0;
    receiver_->Start();
}

void TextHeaderDecoder::Receive(ConstData bytes) {
    piece_ = bytes;
    cursor_ = passed_ = 0;
    while (cursor_ < piece_.Size())
        Step(piece_.Start()[cursor_++]);
    Flush();
    piece_ = ConstData();
    cursor_ = passed_ = 0;
}

void TextHeaderDecoder::ReceiveEnd() {
    heldCount_ = 0;
    Flush();
    EndRun();
    state_ = State::plainText;
    receiver_->ReceiveEnd();
}

void TextHeaderDecoder::HoldMore(std::uint32_t limit) {
    heldCount_ = std::min(heldCount_ + 1, limit);
}

void TextHeaderDecoder::Step(std::uint8_t byte) {
    switch (state_) {
    case State::plainText:
        if (byte == '=') {
            heldCount_ = 1;
            state_ = State::sawEquals;
        }
        return;
    case State::sawEquals:
        if (byte == '?') {
            heldCount_ = 2;
            state_ = State::charset;
        } else if (byte == '=') {
            heldCount_ = 1;
        } else {
            heldCount_ = 0;
            state_ = State::plainText;
        }
        return;
    case State::charset:
        ++heldCount_;
        if (byte == '?') {
            state_ = State::encoding;
        } else if (heldCount_ > charsetHoldLimit) {
            heldCount_ = 0;
            state_ = State::plainText;
        }
        return;
    case State::encoding:
        return StepEncoding(byte);
    case State::encodedText:
        if (byte == '?') {
            heldCount_ = 1;
            state_ = State::sawQuestion;
        }
        return;
    case State::sawQuestion:
        return StepSawQuestion(byte);
    case State::whiteSpace:
        return StepWhiteSpace(byte);
    }
}

void TextHeaderDecoder::StepEncoding(std::uint8_t byte) {
    ++heldCount_;
    if (byte != '?') {
        if (heldCount_ >= heldCapacity) {
            heldCount_ = 0;
            state_ = State::plainText;
        }
        return;
    }
    Flush();
    EndRun();
    try {
        StartDecoder();
    } catch (const UnknownTransferEncodingTag&) {
        // The would-be word, still in the held bytes, goes on as plain text.
        heldCount_ = 0;
        state_ = State::plainText;
        return;
    }
    heldCount_ = heldSize_ = 0;
    state_ = State::encodedText;
}

void TextHeaderDecoder::StepSawQuestion(std::uint8_t byte) {
    if (byte == '=') {
        heldCount_ = 2;
        Flush();
        EndRun();
        heldCount_ = heldSize_ = 0;
        state_ = State::whiteSpace;
    } else if (byte == '?') {
        heldCount_ = 1;
    } else {
        heldCount_ = 0;
        state_ = State::encodedText;
    }
}

void TextHeaderDecoder::StepWhiteSpace(std::uint8_t byte) {
    if (byte == ' ' || byte == '\t') return HoldMore(whiteSpaceHoldLimit);
    const bool atPieceEnd = cursor_ == piece_.Size();
    if (byte == '=' && (atPieceEnd || piece_.Start()[cursor_] == '?')) {
        // The white space between two encoded words is dropped.
        ++heldCount_;
        Flush();
        held_[0] = '=';
        heldSize_ = heldCount_ = 1;
        state_ = State::sawEquals;
        return;
    }
    heldCount_ = 0;
    state_ = State::plainText;
}

void TextHeaderDecoder::Flush() {
    const std::uint32_t fromPiece = cursor_ - passed_;
    const std::uint32_t total = heldSize_ + fromPiece;
    const std::uint32_t keep = std::min(heldCount_, total);
    const std::uint32_t pass = total - keep;
    const std::uint32_t passHeld = std::min(pass, heldSize_);
    const std::uint32_t passPiece = pass - passHeld;
    const std::uint8_t* pieceStart = piece_.Start() + passed_;
    if (pass > 0) {
        if (run_ == nullptr) {
            DataReceiver& run = receiver_->UseDefaultCharacterSet();
            run.Start();
            run_ = &run;
        }
        if (passHeld > 0) run_->Receive(ConstData(held_.data(), passHeld));
        if (passPiece > 0) run_->Receive(ConstData(pieceStart, pieceStart + passPiece));
    }
    std::memmove(held_.data(), held_.data() + passHeld, heldSize_ - passHeld);
    const std::uint32_t keptHeld = heldSize_ - passHeld;
    std::copy(pieceStart + passPiece, pieceStart + fromPiece, held_.data() + keptHeld);
    heldSize_ = keep;
    passed_ = cursor_;
}

void TextHeaderDecoder::EndRun() {
    DataReceiver* run = run_;
    run_ = nullptr;
    if (run != nullptr) run->ReceiveEnd();
}

void TextHeaderDecoder::StartDecoder() {
    if (heldSize_ < encodedWordFrameSize || held_[heldSize_ - 3] != '?')
        throw UnknownTransferEncodingTag();
    const std::uint8_t encoding = held_[heldSize_ - 2];
    const bool base64 = encoding == 'B' || encoding == 'b';
    if (!base64 && encoding != 'Q' && encoding != 'q') throw UnknownTransferEncodingTag();
    const ConstData charset(held_.data() + 2, held_.data() + heldSize_ - 3);
    DataReceiver& target = receiver_->UseCharacterSet(charset);
    DataReceiver* decoder = &q_(target);
    if (base64) {
        base64_(target);
        decoder = &base64Lines_;
    }
    decoder->Start();
    run_ = decoder;
}
