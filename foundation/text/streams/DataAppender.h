// DataAppender: a DataReceiver that passes the bytes of a stream on to its target but neither its
// start nor its end, for a writer that writes into a stream it must not start or end itself.
#pragma once

#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

class DataAppender : public DataReceiver {
public:
    // Binds the target; returns the appender.
    DataReceiver& operator()(DataReceiver& target) {
        target_ = &target;
        return *this;
    }

    void Start() override {}
    void Receive(ConstData bytes) override {
        if (target_ == nullptr) throw StreamTargetNotSet();
        target_->Receive(bytes);
    }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

private:
    DataReceiver* target_ = nullptr;
};
