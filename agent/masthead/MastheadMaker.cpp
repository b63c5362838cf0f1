// Reading the structure of a masthead file for its header fields.
#include "agent/masthead/MastheadMaker.h"

#include "agent/masthead/MastheadErrors.h"
#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/io/readers/LineListMaker.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <string_view>

namespace {

constexpr std::string_view mastheadType = "application/x-dravin-site-masthead";

bool IsContentType(ConstData name) {
    return std::string_view(reinterpret_cast<const char*>(name.begin()), name.Size()) ==
           "content-type";
}

bool EqualsIgnoringCase(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != lowerB[i]) return false;
    }
    return true;
}

} // namespace

MessageReceiver& MastheadMaker::operator()(MastheadHeaderReceiver& headers, LineReceiver& body) {
    headers_ = &headers;
    body_ = &body;
    headers.Reset();
    contentType_.Reset(MIMEType::textPlain);
    layers_.clear();
    return *this;
}

MastheadHeaderReceiver& MastheadMaker::Headers() const {
    if (!headers_ || !body_) throw StreamTargetNotSet();
    return *headers_;
}

void MastheadMaker::Start(std::uint64_t) {
    contentType_.Reset(MIMEType::textPlain);
    Headers().Reset();
}

DataReceiver& MastheadMaker::StartField(std::uint64_t position, ConstData name) {
    if (!IsContentType(name)) return Headers().StartField(position, name);
    return contentTypeMaker_(contentType_);
}

LineReceiver& MastheadMaker::StartBody(std::uint64_t) {
    Headers();
    if (contentType_.Type() == MIMEType::multipartRelated) {
        if (!EqualsIgnoringCase(contentType_.TypeParameter(), mastheadType)) throw NotAMasthead();
        return parts_(*body_, contentType_.Boundary());
    }
    if (contentType_.Type() != MIMEType::multipartSigned || contentType_.Boundary().empty() ||
        layers_.size() >= maximumSignedLayers)
        throw NotAMasthead();
    layers_.push_back(std::make_unique<SignedLayer>(*this, contentType_.Boundary()));
    return layers_.back()->firstPart;
}

MastheadFileSplitter::MastheadFileSplitter(LineReceiver& signedPart) : firstPart_(signedPart) {
    (*this)(ignorer_(firstPart_));
}

LineReceiver& MastheadFileSplitter::StartBody(std::uint64_t position) {
    firstPart_.started = false;
    // Without a boundary every line beginning "--" would be a delimiter.
    if (ContentType().Type() == MIMEType::multipartSigned && ContentType().Boundary().empty())
        throw NotASignedMessage();
    return MultipartSignedSplitter::StartBody(position);
}

void MastheadFileSplitter::ReceiveEnd(std::uint64_t position) {
    if (!firstPart_.started) throw MultipartFirstPartMissing();
    // A closed part ends before the delimiter line that closes it.
    if (firstPart_.end == position) throw MultipartPartUnterminated();
}

void MastheadFileSplitter::FirstPart::Start(std::uint64_t position) {
    started = true;
    end = position;
    target_.Start(position);
}

void MastheadFileSplitter::FirstPart::ReceiveEnd(std::uint64_t position) {
    end = position;
    target_.ReceiveEnd(position);
}

void ReadMastheadHeaders(const FileLocation& location, MastheadHeaderReceiver& headers) {
    MastheadMaker masthead;
    MessageMaker signedEntity(masthead(headers, IgnoreLineReceiver::Instance()));
    MastheadFileSplitter file(signedEntity);
    ReadFile(location, file, 0);
}
