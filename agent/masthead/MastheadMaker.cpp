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

UStringRef<UTF8> NotASignedMastheadFile::uwhat() const noexcept {
    const char* text = what();
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text);
    return UStringRef<UTF8>(begin, begin + std::char_traits<char>::length(text));
}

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

void MultipartSignedSplitter::Start(std::uint64_t) {
    contentType_.Reset(MIMEType::textPlain);
    signatureIgnorer_.reset();
}

DataReceiver& MultipartSignedSplitter::StartField(std::uint64_t, ConstData name) {
    if (!IsContentType(name)) return DataReceiver::Ignore();
    return contentTypeMaker_(contentType_);
}

LineReceiver& MultipartSignedSplitter::StartBody(std::uint64_t) {
    if (contentType_.Type() != MIMEType::multipartSigned || contentType_.Boundary().empty())
        throw NotASignedMastheadFile();
    signatureIgnorer_.emplace(contentType_.Boundary(), signedPart_);
    return *signatureIgnorer_;
}

void ReadMastheadHeaders(const FileLocation& location, MastheadHeaderReceiver& headers) {
    MastheadMaker masthead;
    MessageMaker signedEntity(masthead(headers, IgnoreLineReceiver::Instance()));
    MultipartSignedSplitter file(signedEntity);
    ReadFile(location, file, 0);
}
