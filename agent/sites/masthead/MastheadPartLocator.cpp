// Locating the body parts of a masthead.
#include "agent/sites/masthead/MastheadPartLocator.h"

#include "agent/masthead/MastheadErrors.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <limits>
#include <string_view>

namespace {

bool IsField(ConstData name, std::string_view wanted) {
    return std::string_view(reinterpret_cast<const char*>(name.begin()), name.Size()) == wanted;
}

bool ContentIDIs(const std::string& contentID, const char* wanted) {
    return Ascii::EqualIgnoringCase(ConstData(std::string_view(contentID)),
                                    ConstData(std::string_view(wanted)));
}

std::uint32_t PartOffset(std::uint64_t position) {
    if (position > std::numeric_limits<std::uint32_t>::max()) throw RequiredValueWouldOverflow();
    return static_cast<std::uint32_t>(position);
}

MIMEType BitmapType() {
    static const MIMEType bitmap(MIMEType::Lookup(MIMEMajorType::image, ConstData("x-bmp")));
    return bitmap;
}

} // namespace

MessageReceiver& MastheadPartLocator::operator()(MastheadPartSet& parts) {
    parts = MastheadPartSet();
    parts_ = &parts;
    layers_.clear();
    entityEnded_ = false;
    return *this;
}

MastheadPartSet& MastheadPartLocator::Parts() const {
    if (!parts_) throw StreamTargetNotSet();
    return *parts_;
}

void MastheadPartLocator::Start(std::uint64_t) {
    Parts();
    contentType_.Reset(MIMEType::textPlain);
    contentID_.clear();
    entityEnded_ = false;
}

DataReceiver& MastheadPartLocator::StartField(std::uint64_t, ConstData name) {
    if (IsField(name, "content-type")) return contentTypeMaker_(contentType_);
    if (IsField(name, "content-id"))
        return contentIDCopy_(contentID_, contentIDCapacity, BoundedCopy::Case::lower);
    return DataReceiver::Ignore();
}

LineReceiver& MastheadPartLocator::StartBody(std::uint64_t position) {
    if (contentType_.Type() == MIMEType::multipartSigned) {
        if (contentType_.Boundary().empty() || layers_.size() >= maximumSignedLayers)
            throw NotAMasthead();
        layers_.push_back(std::make_unique<SignedLayer>(*this, contentType_.Boundary()));
        return layers_.back()->firstPart;
    }
    bodyStart_ = position;
    return IgnoreLineReceiver::Instance();
}

void MastheadPartLocator::ReceiveEnd(std::uint64_t position) {
    if (entityEnded_ && !layers_.empty()) {
        // The end of a signed layer whose inner entity was classified already.
        layers_.pop_back();
        return;
    }
    entityEnded_ = true;
    Store(position);
}

void MastheadPartLocator::Store(std::uint64_t end) {
    if (contentType_.Type() == MIMEType::multipartSigned) return; // a layer without an entity
    const MastheadPartSet::Range range{PartOffset(bodyStart_), PartOffset(end)};
    MastheadPartSet& parts = Parts();
    if (contentType_.Type() == BitmapType()) {
        parts.icon = range;
    } else if (contentType_.Type() == MIMEType::textPlain) {
        if (ContentIDIs(contentID_, OperatorListContentID()))
            parts.operatorList = range;
        else if (ContentIDIs(contentID_, EncryptionCertificateContentID()))
            parts.encryptionCertificate = range;
        else
            parts.description = range;
        contentID_.clear();
    }
}
