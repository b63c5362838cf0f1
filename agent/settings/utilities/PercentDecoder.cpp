#include "agent/settings/utilities/PercentDecoder.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

namespace {

bool IsHexDigitByte(std::uint8_t b) {
    return Ascii::HexDigits().Contains(b);
}

std::uint8_t HexDigitValue(std::uint8_t b) {
    return b <= '9' ? static_cast<std::uint8_t>(b - '0')
                    : static_cast<std::uint8_t>((b | 0x20) - 'a' + 10);
}

} // namespace

PercentDecoder& PercentDecoder::operator()(DataReceiver& next) {
    next_ = &next;
    pendingCount_ = 0;
    return *this;
}

DataReceiver& PercentDecoder::Next() const {
    if (!next_) throw StreamTargetNotSet();
    return *next_;
}

void PercentDecoder::Start() {
    pendingCount_ = 0;
    Next().Start();
}

void PercentDecoder::SendDecoded(std::uint8_t hi, std::uint8_t lo) {
    const std::uint8_t byte = static_cast<std::uint8_t>(HexDigitValue(hi) * 16 + HexDigitValue(lo));
    Next().Receive(ConstData(&byte, &byte + 1));
}

void PercentDecoder::FlushCode() {
    if (pendingCount_ == 0) return;
    const std::size_t count = pendingCount_;
    pendingCount_ = 0;
    Next().Receive(ConstData(pending_.data(), pending_.data() + count));
}

void PercentDecoder::ContinuePartialCode(ConstData& bytes) {
    if (pendingCount_ == 0 || bytes.IsEmpty()) return;
    const std::uint8_t* at = bytes.begin();
    const std::uint8_t c = at[0];
    if (IsHexDigitByte(c)) {
        if (pendingCount_ == 2) {
            pendingCount_ = 0;
            SendDecoded(pending_[1], c);
            bytes = ConstData(at + 1, bytes.end());
            return;
        }
        if (bytes.Size() == 1) {
            pending_[1] = c;
            pendingCount_ = 2;
            bytes = ConstData(at + 1, bytes.end());
            return;
        }
        if (IsHexDigitByte(at[1])) {
            pendingCount_ = 0;
            SendDecoded(c, at[1]);
            bytes = ConstData(at + 2, bytes.end());
            return;
        }
    }
    FlushCode();
}

void PercentDecoder::Receive(ConstData bytes) {
    ContinuePartialCode(bytes);
    if (bytes.IsEmpty()) return;
    const std::uint8_t* run = bytes.begin();
    const std::uint8_t* at = run;
    const std::uint8_t* const end = bytes.end();
    while (at != end) {
        if (*at != '%') {
            ++at;
            continue;
        }
        const std::size_t left = static_cast<std::size_t>(end - at);
        if (left == 1 || (left == 2 && IsHexDigitByte(at[1]))) {
            // A code cut by the end of this chunk waits for the next.
            if (at != run) Next().Receive(ConstData(run, at));
            pending_[0] = at[0];
            if (left == 2) pending_[1] = at[1];
            pendingCount_ = left;
            return;
        }
        if (!IsHexDigitByte(at[1])) {
            ++at;
            continue;
        }
        if (!IsHexDigitByte(at[2])) {
            at += 2;
            continue;
        }
        if (at != run) Next().Receive(ConstData(run, at));
        SendDecoded(at[1], at[2]);
        at += 3;
        run = at;
    }
    if (at != run) Next().Receive(ConstData(run, at));
}

void PercentDecoder::ReceiveEnd() {
    FlushCode();
    Next().ReceiveEnd();
}
