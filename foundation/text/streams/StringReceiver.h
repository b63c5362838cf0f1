// StringReceiver: a DataReceiver that collects a stream's bytes into a byte string.
#pragma once

#include "foundation/text/streams/DataReceiver.h"

#include <string>

class StringReceiver : public DataReceiver {
public:
    StringReceiver() = default;
    explicit StringReceiver(std::string& target) : target_(&target) {}

    // Chooses the string that the next stream fills; returns the receiver.
    StringReceiver& operator()(std::string& target);

    // Erases the whole target string.
    void Start() override;
    // Appends the bytes to the target.
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

private:
    std::string& Target() const;

    std::string* target_ = nullptr;
};
