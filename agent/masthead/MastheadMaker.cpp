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
    contentType_ = MimeContentType::TextPlain();
    layers_.clear();
    return *this;
}

MastheadHeaderReceiver& MastheadMaker::Headers() const {
    if (!headers_ || !body_) throw StreamTargetNotSet();
    return *headers_;
}

void MastheadMaker::Start(std::uint64_t) {
    contentType_ = MimeContentType::TextPlain();
    Headers().Reset();
}

DataReceiver& MastheadMaker::StartField(std::uint64_t position, ConstData name) {
    if (!IsContentType(name)) return Headers().StartField(position, name);
    contentTypeMaker_.Bind(contentType_);
    return contentTypeMaker_;
}

LineReceiver& MastheadMaker::StartBody(std::uint64_t) {
    Headers();
    if (contentType_.Is("multipart", "related")) {
        if (!EqualsIgnoringCase(contentType_.typeParameter, mastheadType)) throw NotAMasthead();
        return *body_;
    }
    if (!contentType_.Is("multipart", "signed") || contentType_.boundary.empty() ||
        layers_.size() >= maximumSignedLayers)
        throw NotAMasthead();
    layers_.push_back(std::make_unique<SignedLayer>(*this, contentType_.boundary));
    return layers_.back()->firstPart;
}

void MultipartSignedSplitter::Start(std::uint64_t) {
    contentType_ = MimeContentType::TextPlain();
    signatureIgnorer_.reset();
}

DataReceiver& MultipartSignedSplitter::StartField(std::uint64_t, ConstData name) {
    if (!IsContentType(name)) return DataReceiver::Ignore();
    contentTypeMaker_.Bind(contentType_);
    return contentTypeMaker_;
}

LineReceiver& MultipartSignedSplitter::StartBody(std::uint64_t) {
    if (!contentType_.Is("multipart", "signed") || contentType_.boundary.empty())
        throw NotASignedMessage();
    signatureIgnorer_.emplace(contentType_.boundary, signedPart_);
    return *signatureIgnorer_;
}

void ReadMastheadHeaders(const FileLocation& location, MastheadHeaderReceiver& headers) {
    MastheadMaker masthead;
    MessageMaker signedEntity(masthead(headers, IgnoreLineReceiver::Instance()));
    MultipartSignedSplitter file(signedEntity);
    ReadFile(location, file, 0);
}
