// VectorAppender: a DataReceiver that appends the bytes it receives to a byte vector.
#pragma once

#include "foundation/text/streams/DataReceiver.h"

#include <vector>

class VectorAppender : public DataReceiver {
public:
    explicit VectorAppender(std::vector<unsigned char>& target) : target_(target) {}

    // Keeps what the vector already holds: every stream is appended.
    void Start() override {}
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

private:
    std::vector<unsigned char>& target_;
};
