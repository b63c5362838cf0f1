#include "foundation/formats/mime/BoundedCopy.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

DataReceiver& BoundedCopy::operator()(std::string& target, std::size_t capacity, Case letters) {
    target_ = &target;
    capacity_ = capacity;
    letters_ = letters;
    return *this;
}

void BoundedCopy::Start() {
    if (target_ == nullptr) throw StreamTargetNotSet();
    target_->clear();
}

void BoundedCopy::Receive(ConstData bytes) {
    if (target_ == nullptr) throw StreamTargetNotSet();
    for (const std::uint8_t byte : bytes) {
        if (target_->size() >= capacity_) return;
        const bool upper = letters_ == Case::lower && byte >= 'A' && byte <= 'Z';
        target_->push_back(static_cast<char>(upper ? byte - 'A' + 'a' : byte));
    }
}
