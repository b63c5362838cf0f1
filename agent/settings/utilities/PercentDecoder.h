// PercentDecoder: decodes "%" and two hex digits in a stream, in whatever chunks it comes. A code
// cut by the end of one Receive waits for the next. Malformed codes pass through unchanged.
#pragma once

#include "foundation/text/streams/DataReceiver.h"

#include <array>
#include <cstddef>
#include <cstdint>

class PercentDecoder : public DataReceiver {
public:
    // Binds the downstream (not owned); returns the decoder.
    PercentDecoder& operator()(DataReceiver& next);

    void Start() override;
    void Receive(ConstData bytes) override;
    // An incomplete code goes on unchanged, then the downstream ends.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    DataReceiver& Next() const;
    // Completes a pending code from the front of `bytes`, consuming what it uses.
    void ContinuePartialCode(ConstData& bytes);
    void SendDecoded(std::uint8_t hi, std::uint8_t lo);
    // Passes the pending bytes on unchanged.
    void FlushCode();

    DataReceiver* next_ = nullptr;
    std::array<std::uint8_t, 2> pending_{};
    std::size_t pendingCount_ = 0;
};
