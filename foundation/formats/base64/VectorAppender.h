// VectorAppender: a DataReceiver that appends the bytes it receives to a byte vector. It is bound
// to its vector at construction or, when made unbound, by operator() just before a stream; the
// end of a stream made through operator() unbinds it again.
#pragma once

#include "foundation/text/streams/DataReceiver.h"

#include <vector>

class VectorAppender : public DataReceiver {
public:
    // Unbound: bind with operator() before the stream.
    VectorAppender() = default;
    explicit VectorAppender(std::vector<unsigned char>& target) : target_(&target) {}

    // Binds the vector (not copied; it must outlive the stream) and returns the appender.
    DataReceiver& operator()(std::vector<unsigned char>& target);

    // Keeps what the vector already holds: every stream is appended.
    void Start() override {}
    // Throws StreamTargetNotSet while unbound.
    void Receive(ConstData bytes) override;
    // Forgets a vector bound by operator(); one bound at construction stays bound.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    std::vector<unsigned char>* target_ = nullptr;
    bool boundPerStream_ = false;
};
