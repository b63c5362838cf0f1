// Filling a masthead header set from header fields.
#include "agent/masthead/MastheadHeaderSet.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

#include <algorithm>
#include <string_view>

MastheadHeaderReceiver& MastheadHeaderSetMaker::operator()(MastheadHeaderSet& set,
                                                           std::uint32_t supportedVersion) {
    set_ = &set;
    set.supportedMastheadVersion = supportedVersion;
    return *this;
}

MastheadHeaderSet& MastheadHeaderSetMaker::Set() const {
    if (!set_) throw StreamTargetNotSet();
    return *set_;
}

void MastheadHeaderSetMaker::Reset() {
    MastheadHeaderSet& set = Set();
    set.organization.clear();
    set.gatherURL.clear();
    set.siteName.clear();
    set.zqvCharset.clear();
    set.reportCharset.clear();
    set.requireFIPSCryptography = 0;
}

DataReceiver& MastheadHeaderSetMaker::StartField(std::uint64_t, ConstData name) {
    const std::string_view field(reinterpret_cast<const char*>(name.begin()), name.Size());
    MastheadHeaderSet& set = Set();
    const auto text = [&](std::string& target) -> DataReceiver& {
        return copy_(target, MastheadHeaderSet::textCapacity);
    };
    if (field == "organization") return text(set.organization);
    if (field == "x-dravin-site-gather-url") return text(set.gatherURL);
    if (field == "x-dravin-site-name") return text(set.siteName);
    if (field == "x-zel-zqv-charset") {
        return copy_(set.zqvCharset, MastheadHeaderSet::charsetCapacity);
    }
    if (field == "x-zel-report-charset") {
        return copy_(set.reportCharset, MastheadHeaderSet::charsetCapacity);
    }
    if (field == "x-zel-require-fips-cryptography") {
        return integer_(set.requireFIPSCryptography);
    }
    return DataReceiver::Ignore();
}
