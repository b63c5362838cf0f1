// The action group reader: a message receiver that passes header fields on, collects the
// content type, and ends the read by exception at the body.
#include "agent/actions/groups/ActionGroupReader.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/messages/MessageMaker.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

constexpr std::string_view cActionType = "application/x-tarnel-ridezevi-action";

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Tells the maker when the input ends before passing the end on to the message parser.
class EndNoticingLines : public LineReceiver {
public:
    EndNoticingLines(LineReceiver& lines, ActionGroupMaker& maker) : lines_(lines), maker_(maker) {}
    void Start(std::uint64_t position) override { lines_.Start(position); }
    void Receive(ConstData text) override { lines_.Receive(text); }
    void ReceiveLineBreak(Range<std::uint64_t> range) override { lines_.ReceiveLineBreak(range); }
    void ReceiveEnd(std::uint64_t position) override {
        maker_.EndOfInput();
        lines_.ReceiveEnd(position);
    }
    using LineReceiver::Receive;

private:
    LineReceiver& lines_;
    ActionGroupMaker& maker_;
};

} // namespace

MessageReceiver& ActionGroupMaker::operator()(ActionGroupHeaderReceiver& headers,
                                              LineReceiver& body) {
    headers_ = &headers;
    body_ = &body;
    current_ = MIMEType::messageRFC822;
    inputEnded_ = false;
    contentType_.Reset(current_);
    headers_->Reset();
    return *this;
}

void ActionGroupMaker::Start(std::uint64_t) {
    const MIMEType defaultType =
        current_ == MIMEType::multipartDigest ? MIMEType::messageRFC822 : MIMEType::textPlain;
    contentType_.Reset(defaultType);
    headers_->Reset();
}

DataReceiver& ActionGroupMaker::StartField(std::uint64_t position, ConstData name) {
    if (name == ConstData(std::string_view("content-type"))) return field_(contentType_);
    return headers_->StartField(position, name);
}

LineReceiver& ActionGroupMaker::StartBody(std::uint64_t) {
    current_ = contentType_.Type();
    if (inputEnded_) throw ActionGroupHeaderError();
    const bool accepted = current_ == MIMEType::multipartDigest ||
                          (current_ == MIMEType::multipartRelated &&
                           EqualIgnoringCase(contentType_.TypeParameter(), cActionType));
    if (!accepted) throw ActionGroupHeaderError();
    headers_->ReceiveEnd();
    throw ActionGroupHeadersComplete();
}

void ActionGroupMaker::ReceiveEnd(std::uint64_t) {
    throw ActionGroupHeaderError();
}

void ReadActionGroup(const FileLocation& location, const Range<std::uint64_t>& byteRange,
                     ActionGroupHeaderReceiver& headers) {
    ActionGroupMaker maker;
    MessageMaker message;
    maker(headers, IgnoreLineReceiver::Instance());
    message(maker);
    EndNoticingLines lines(message, maker);
    try {
        ReadFile(location, lines, byteRange.first, byteRange.second);
    } catch (const InvalidMIMEData&) {
        throw ActionGroupHeaderError();
    } catch (const DataOverflow&) {
        throw ActionGroupHeaderError();
    }
    throw ActionGroupHeaderError();
}
