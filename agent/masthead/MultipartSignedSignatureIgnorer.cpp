// Taking the signed part out of a multipart/signed body line by line.
#include "agent/masthead/MultipartSignedSignatureIgnorer.h"

#include "agent/masthead/MastheadErrors.h"

#include <utility>

namespace {

// Room for "--", the boundary, "--" and transport padding; a longer line is no delimiter.
constexpr std::size_t paddingRoom = 64;

} // namespace

MultipartSignedSignatureIgnorer::MultipartSignedSignatureIgnorer(std::string boundary,
                                                                 LineReceiver& target)
    : delimiter_("--" + std::move(boundary)), target_(target) {}

void MultipartSignedSignatureIgnorer::Start(std::uint64_t position) {
    state_ = State::preamble;
    lineStart_ = position;
    line_.clear();
    lineTooLong_ = false;
    heldBreak_.reset();
}

void MultipartSignedSignatureIgnorer::Receive(ConstData text) {
    if (state_ == State::rest) return;
    if (lineTooLong_) {
        if (state_ == State::firstPart) target_.Receive(text);
        return;
    }
    line_.append(reinterpret_cast<const char*>(text.begin()), text.Size());
    if (line_.size() <= delimiter_.size() + 2 + paddingRoom) return;
    lineTooLong_ = true;
    if (state_ == State::firstPart) FlushToTarget();
}

bool MultipartSignedSignatureIgnorer::LineIsDelimiter() const {
    if (lineTooLong_ || line_.compare(0, delimiter_.size(), delimiter_) != 0) return false;
    std::size_t i = delimiter_.size();
    if (line_.compare(i, 2, "--") == 0) i += 2;
    for (; i < line_.size(); ++i)
        if (line_[i] != ' ' && line_[i] != '\t') return false;
    return true;
}

void MultipartSignedSignatureIgnorer::FlushToTarget() {
    if (heldBreak_) target_.ReceiveLineBreak(*std::exchange(heldBreak_, std::nullopt));
    if (!line_.empty()) target_.Receive(ConstData(line_));
    line_.clear();
}

void MultipartSignedSignatureIgnorer::ReceiveLineBreak(Range<std::uint64_t> range) {
    if (state_ != State::rest && LineIsDelimiter()) {
        if (state_ == State::preamble) {
            state_ = State::firstPart;
            target_.Start(range.second);
        } else {
            state_ = State::rest;
            // A part that is empty has no break of its own before the delimiter.
            target_.ReceiveEnd(heldBreak_ ? heldBreak_->first : lineStart_);
            heldBreak_.reset();
        }
    } else if (state_ == State::firstPart) {
        FlushToTarget();
        heldBreak_ = range;
    }
    line_.clear();
    lineTooLong_ = false;
    lineStart_ = range.second;
}

void MultipartSignedSignatureIgnorer::ReceiveEnd(std::uint64_t) {
    // A closing delimiter on the last line, without a break after it, still closes the part.
    if (state_ == State::firstPart && LineIsDelimiter()) {
        state_ = State::rest;
        target_.ReceiveEnd(heldBreak_ ? heldBreak_->first : lineStart_);
    }
    if (state_ == State::preamble) throw MultipartFirstPartMissing();
    if (state_ == State::firstPart) throw MultipartPartUnterminated();
}
