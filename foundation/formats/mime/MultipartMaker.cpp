// Delimiter recognition and the parts it makes.
#include "foundation/formats/mime/MultipartMaker.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

LineReceiver& MultipartBoundaryMaker::operator()(std::string_view boundary,
                                                 MultipartBoundaryReceiver& receiver) {
    receiver_ = &receiver;
    pattern_ = "--";
    pattern_.append(boundary);
    pattern_.append("--");
    if (pattern_.size() > patternCapacity) pattern_.resize(patternCapacity);
    return *this;
}

MultipartBoundaryReceiver& MultipartBoundaryMaker::Receiver() const {
    if (receiver_ == nullptr) throw StreamTargetNotSet();
    return *receiver_;
}

std::size_t MultipartBoundaryMaker::DelimiterLength() const {
    return pattern_.size() < 2 ? 0 : pattern_.size() - 2;
}

void MultipartBoundaryMaker::Start(std::uint64_t position) {
    matched_ = 0;
    held_ = {position, position};
    breakHeld_ = false;
    decided_ = false;
    delimiter_ = false;
    finalSeen_ = false;
    epilogue_ = false;
    Receiver().Start(position);
}

void MultipartBoundaryMaker::PassHeld() {
    if (breakHeld_) receiver_->ReceiveLineBreak(held_);
    breakHeld_ = false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pattern_.data());
    if (matched_ > 0) receiver_->Receive(ConstData(bytes, bytes + matched_));
    matched_ = 0;
}

void MultipartBoundaryMaker::Receive(ConstData text) {
    if (epilogue_) {
        receiver_->Receive(text);
        return;
    }
    if (decided_) {
        if (!delimiter_) receiver_->Receive(text);
        return;
    }
    const std::uint8_t* p = text.begin();
    const std::uint8_t* const end = text.end();
    while (p < end && matched_ < pattern_.size() &&
           *p == static_cast<std::uint8_t>(pattern_[matched_])) {
        ++matched_;
        ++p;
    }
    if (p == end) return;
    decided_ = true;
    delimiter_ = matched_ >= DelimiterLength();
    if (delimiter_) return;
    PassHeld();
    receiver_->Receive(ConstData(p, end));
}

bool MultipartBoundaryMaker::FinishLine(std::uint64_t end) {
    const bool delimiter = decided_ ? delimiter_ : matched_ >= DelimiterLength();
    if (!delimiter) {
        if (!decided_) PassHeld();
        return false;
    }
    const Range<std::uint64_t> range{held_.first, end};
    const bool final = matched_ == pattern_.size();
    breakHeld_ = false;
    matched_ = 0;
    if (final) {
        finalSeen_ = true;
        receiver_->ReceiveFinalBoundary(range);
    } else {
        receiver_->ReceiveBoundary(range);
    }
    return true;
}

void MultipartBoundaryMaker::ReceiveLineBreak(Range<std::uint64_t> range) {
    if (epilogue_) {
        receiver_->ReceiveLineBreak(range);
        return;
    }
    if (FinishLine(range.second)) {
        held_ = {range.second, range.second};
    } else {
        held_ = range;
        breakHeld_ = true;
    }
    matched_ = 0;
    decided_ = false;
    delimiter_ = false;
    // After the final delimiter every line is content of the epilogue, never matched.
    epilogue_ = finalSeen_;
}

void MultipartBoundaryMaker::ReceiveEnd(std::uint64_t position) {
    if (!epilogue_) FinishLine(position);
    Receiver().ReceiveEnd(position);
}

LineReceiver& MultipartMaker::operator()(std::string_view boundary, MultipartReceiver& receiver) {
    receiver_ = &receiver;
    current_ = &IgnoreLineReceiver::Instance();
    inPart_ = false;
    return boundaryMaker_(boundary, *this);
}

MultipartReceiver& MultipartMaker::Receiver() const {
    if (receiver_ == nullptr) throw StreamTargetNotSet();
    return *receiver_;
}

void MultipartMaker::Start(std::uint64_t position) {
    inPart_ = false;
    Receiver().Start(position);
    current_ = &IgnoreLineReceiver::Instance();
    current_->Start(position);
}

void MultipartMaker::EndSection(std::uint64_t position) {
    LineReceiver* ended = current_;
    current_ = &IgnoreLineReceiver::Instance();
    ended->ReceiveEnd(position);
    if (!inPart_) return;
    inPart_ = false;
    receiver_->EndPart(position);
}

void MultipartMaker::ReceiveBoundary(Range<std::uint64_t> range) {
    EndSection(range.first);
    current_ = &receiver_->StartPart(range.second);
    inPart_ = true;
    current_->Start(range.second);
}

void MultipartMaker::ReceiveFinalBoundary(Range<std::uint64_t> range) {
    EndSection(range.first);
    current_ = &IgnoreLineReceiver::Instance();
    current_->Start(range.second);
}

void MultipartMaker::ReceiveEnd(std::uint64_t position) {
    EndSection(position);
    receiver_->ReceiveEnd(position);
}
