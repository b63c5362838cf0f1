#include "foundation/formats/mime/IntegerMaker.h"

#include <limits>

void IntegerMaker::Start() {
    digitSeen_ = false;
    notANumber_ = false;
    value_ = 0;
}

void IntegerMaker::Receive(ConstData bytes) {
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    for (const std::uint8_t byte : bytes) {
        if (notANumber_) return;
        if (byte >= '0' && byte <= '9') {
            const std::uint32_t digit = byte - '0';
            if (value_ > (largest - digit) / 10) {
                notANumber_ = true;
                return;
            }
            value_ = value_ * 10 + digit;
            digitSeen_ = true;
        } else if (byte != ' ' && byte != '\t') {
            notANumber_ = true;
        }
    }
}

void IntegerMaker::ReceiveEnd() {
    if (result_ != nullptr && digitSeen_ && !notANumber_) *result_ = value_;
}
