// Filling a masthead header set from header fields.
#include "agent/masthead/MastheadHeaderSet.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

#include <algorithm>
#include <limits>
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
        copy_.Bind(target, MastheadHeaderSet::textCapacity);
        return copy_;
    };
    if (field == "organization") return text(set.organization);
    if (field == "x-dravin-site-gather-url") return text(set.gatherURL);
    if (field == "x-dravin-site-name") return text(set.siteName);
    if (field == "x-zel-zqv-charset") {
        copy_.Bind(set.zqvCharset, MastheadHeaderSet::charsetCapacity);
        return copy_;
    }
    if (field == "x-zel-report-charset") {
        copy_.Bind(set.reportCharset, MastheadHeaderSet::charsetCapacity);
        return copy_;
    }
    if (field == "x-zel-require-fips-cryptography") {
        integer_.Bind(set.requireFIPSCryptography);
        return integer_;
    }
    return DataReceiver::Ignore();
}

void MastheadHeaderSetMaker::BoundedCopy::Bind(std::string& target, std::size_t capacity) {
    target_ = &target;
    capacity_ = capacity;
}

void MastheadHeaderSetMaker::BoundedCopy::Start() {
    if (target_) target_->clear();
}

void MastheadHeaderSetMaker::BoundedCopy::Receive(ConstData bytes) {
    if (!target_) return;
    const std::size_t room = capacity_ - std::min(capacity_, target_->size());
    const std::size_t taken = std::min<std::size_t>(room, bytes.Size());
    target_->append(reinterpret_cast<const char*>(bytes.begin()), taken);
}

void MastheadHeaderSetMaker::IntegerMaker::Start() {
    value_ = 0;
    digitSeen_ = false;
    notANumber_ = false;
}

void MastheadHeaderSetMaker::IntegerMaker::Receive(ConstData bytes) {
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    for (const std::uint8_t byte : bytes) {
        if (notANumber_) return;
        if (byte == ' ' || byte == '\t') continue;
        if (byte < '0' || byte > '9') {
            notANumber_ = true;
            return;
        }
        const std::uint32_t digit = byte - '0';
        if (value_ > (largest - digit) / 10) {
            notANumber_ = true;
            return;
        }
        value_ = value_ * 10 + digit;
        digitSeen_ = true;
    }
}

void MastheadHeaderSetMaker::IntegerMaker::ReceiveEnd() {
    if (target_ && digitSeen_ && !notANumber_) *target_ = value_;
}
