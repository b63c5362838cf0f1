// IntegerMaker: reads an unsigned 32-bit decimal number field. Digits accumulate; spaces and tabs
// are skipped anywhere ("4 2" reads as 42); any other byte, or a value past the 32-bit range,
// makes the text no number. At ReceiveEnd the bound result takes the value only when a digit was
// seen and the text is a number; otherwise it keeps what it held.
#pragma once

#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>

class IntegerMaker : public DataReceiver {
public:
    // Binds the result.
    DataReceiver& operator()(std::uint32_t& result) {
        result_ = &result;
        return *this;
    }
    // Unbinds it: the text is read and dropped.
    DataReceiver& operator()() {
        result_ = nullptr;
        return *this;
    }

    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

    // Whether the text read since Start is a number (a digit seen, nothing else but blanks, in
    // range), and its value.
    bool IsNumber() const { return digitSeen_ && !notANumber_; }
    std::uint32_t Value() const { return value_; }

private:
    bool digitSeen_ = false;
    bool notANumber_ = false;
    std::uint32_t value_ = 0;
    std::uint32_t* result_ = nullptr;
};
