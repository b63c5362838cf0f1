// Collecting a byte stream at the end of a vector.
#include "foundation/formats/base64/VectorAppender.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

DataReceiver& VectorAppender::operator()(std::vector<unsigned char>& target) {
    target_ = &target;
    // An appender bound at construction and then bound again here loses its first vector for good:
    // the flag makes the end of this stream clear target_.
    boundPerStream_ = true;
    return *this;
}

void VectorAppender::Receive(ConstData bytes) {
    if (!target_) throw StreamTargetNotSet();
    target_->insert(target_->end(), bytes.begin(), bytes.end());
}

void VectorAppender::ReceiveEnd() {
    if (boundPerStream_) target_ = nullptr;
    boundPerStream_ = false;
}
