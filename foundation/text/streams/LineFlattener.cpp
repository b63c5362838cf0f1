// Writing lines back to a byte stream with a chosen separator in place of each line break.
#include "foundation/text/streams/LineFlattener.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

LineReceiver& LineFlattener::operator()(ConstData separator, DataReceiver& target) {
    separator_ = separator;
    target_ = &target;
    return *this;
}

void LineFlattener::Start(std::uint64_t) {
    Target().Start();
}

void LineFlattener::Receive(ConstData text) {
    Target().Receive(text);
}

void LineFlattener::ReceiveLineBreak(Range<std::uint64_t>) {
    Target().Receive(separator_);
}

void LineFlattener::ReceiveEnd(std::uint64_t) {
    DataReceiver& target = Target();
    target_ = nullptr;
    target.ReceiveEnd();
}

DataReceiver& LineFlattener::Target() const {
    if (!target_) throw StreamTargetNotSet();
    return *target_;
}
