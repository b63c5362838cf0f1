#include "foundation/formats/mime/MultipartSplitter.h"

LineReceiver& MultipartSplitter::operator()(LineReceiver& parts, std::string_view boundary) {
    parts_ = &parts;
    pattern_ = "--";
    pattern_.append(boundary);
    pattern_.append("--");
    if (pattern_.size() > patternCapacity) pattern_.resize(patternCapacity);
    return *this;
}

void MultipartSplitter::Start(std::uint64_t position) {
    matched_ = 0;
    matching_ = true;
    breakHeld_ = false;
    section_ = Section::preamble;
    heldBreak_ = {position, position};
    current_ = &IgnoreLineReceiver::Instance();
}

void MultipartSplitter::PassHeld() {
    if (breakHeld_) current_->ReceiveLineBreak(heldBreak_);
    breakHeld_ = false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pattern_.data());
    if (matched_ > 0) current_->Receive(ConstData(bytes, bytes + matched_));
}

void MultipartSplitter::EndCurrent() {
    LineReceiver* ended = current_;
    current_ = &IgnoreLineReceiver::Instance();
    ended->ReceiveEnd(heldBreak_.first);
}

void MultipartSplitter::Receive(ConstData text) {
    if (!matching_) {
        current_->Receive(text);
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
    matching_ = false;
    if (matched_ < DelimiterLength()) {
        PassHeld();
        current_->Receive(ConstData(p, end));
    } else {
        // A delimiter with more on its line: the rest of the line is dropped.
        EndCurrent();
    }
}

void MultipartSplitter::FinishDelimiterLine(std::uint64_t partStart) {
    EndCurrent();
    breakHeld_ = false;
    heldBreak_ = {partStart, partStart};
    if (matched_ == pattern_.size()) {
        section_ = Section::epilogue;
    } else {
        section_ = Section::part;
        current_ = parts_;
        current_->Start(partStart);
    }
    matched_ = 0;
}

void MultipartSplitter::ReceiveLineBreak(Range<std::uint64_t> range) {
    if (section_ == Section::epilogue) return;
    if (matched_ >= DelimiterLength()) {
        FinishDelimiterLine(range.second);
    } else {
        if (matching_) PassHeld();
        heldBreak_ = range;
        breakHeld_ = true;
        matched_ = 0;
    }
    matching_ = section_ != Section::epilogue;
}

void MultipartSplitter::ReceiveEnd(std::uint64_t position) {
    if (section_ != Section::epilogue) {
        if (matched_ >= DelimiterLength())
            FinishDelimiterLine(position);
        else if (matching_)
            PassHeld();
    }
    LineReceiver* ended = current_;
    current_ = &IgnoreLineReceiver::Instance();
    ended->ReceiveEnd(position);
}

void SignatureRemover::Start(std::uint64_t position) {
    if (!firstPart_) return;
    start_ = end_ = position;
    target_.Start(position);
}

void SignatureRemover::Receive(ConstData text) {
    if (firstPart_) target_.Receive(text);
}

void SignatureRemover::ReceiveLineBreak(Range<std::uint64_t> range) {
    if (firstPart_) target_.ReceiveLineBreak(range);
}

void SignatureRemover::ReceiveEnd(std::uint64_t position) {
    if (!firstPart_) return;
    end_ = position;
    firstPart_ = false;
    target_.ReceiveEnd(position);
}
