// Collecting a byte stream into a std::string.
#include "foundation/text/streams/StringReceiver.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

StringReceiver& StringReceiver::operator()(std::string& target) {
    target_ = &target;
    return *this;
}

void StringReceiver::Start() {
    Target().clear();
}

void StringReceiver::Receive(ConstData bytes) {
    Target().append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

std::string& StringReceiver::Target() const {
    if (!target_) throw StreamTargetNotSet();
    return *target_;
}
