// Filling a masthead header set from header fields.
#include "agent/masthead/MastheadHeaderSet.h"

#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/timeparse/TextToInterval.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::int64_t microsecondsPerSecond = 1000000;
constexpr TimeInterval oneDay{86400 * microsecondsPerSecond};

// The period words, sorted by bytes, and their seconds.
constexpr std::array<std::pair<std::string_view, std::int64_t>, 11> periods{{
    {"day", 86400},
    {"eight hours", 28800},
    {"fifteen minutes", 900},
    {"half day", 43200},
    {"half hour", 1800},
    {"hour", 3600},
    {"month", 2592000},
    {"two days", 172800},
    {"two months", 5184000},
    {"two weeks", 1209600},
    {"week", 604800},
}};

enum class Kind { copy, omit, decimal, raw, utf8, period, interval, version, relevance };

struct Field {
    std::string_view name;
    Kind kind;
    std::string MastheadHeaderSet::*text = nullptr;
    std::size_t capacity = 0;
    std::uint32_t MastheadHeaderSet::*number = nullptr;
    TimeInterval MastheadHeaderSet::*interval = nullptr;
};

using S = MastheadHeaderSet;

Field Text(std::string_view name, std::string S::*member, std::size_t capacity) {
    return {name, Kind::copy, member, capacity};
}
Field Number(std::string_view name, std::uint32_t S::*member) {
    return {name, Kind::decimal, nullptr, 0, member};
}
Field Interval(std::string_view name, Kind kind, TimeInterval S::*member) {
    return {name, kind, nullptr, 0, nullptr, member};
}

// The vocabulary, sorted by bytes.
const std::vector<Field>& Vocabulary() {
    static const std::vector<Field> fields = [] {
        std::vector<Field> table = {
            Text("date", &S::date, S::textCapacity),
            Text("from", &S::from, S::textCapacity),
            Text("organization", &S::organization, S::textCapacity),
            Text("subject", &S::subject, S::textCapacity),
            Text("x-dravin-site-assertion", &S::assertion, S::longTextCapacity),
            Text("x-dravin-site-bbs", &S::bbs, S::textCapacity),
            Text("x-dravin-site-codicil", &S::codicil, S::longTextCapacity),
            {"x-dravin-site-download-hash-algorithms", Kind::raw, &S::downloadHashAlgorithmText},
            Text("x-dravin-site-gather-url", &S::gatherURL, S::textCapacity),
            Text("x-dravin-site-location", &S::location, S::textCapacity),
            {"x-dravin-site-masthead-version", Kind::version},
            Text("x-dravin-site-name", &S::siteName, S::textCapacity),
            Text("x-dravin-site-registration-url", &S::registrationURL, S::textCapacity),
            Text("x-dravin-site-report-url", &S::reportURL, S::textCapacity),
            Number("x-dravin-site-serial-number", &S::siteSerialNumber),
            {"x-dravin-site-signature-hash-algorithms", Kind::raw, &S::signatureHashAlgorithmText},
            Number("x-dravin-site-unique-site-id", &S::uniqueSiteID),
            Interval("x-dravin-site-update-frequency", Kind::period, &S::updateFrequency),
            Text("x-organization-common-name", &S::organizationCommonName, S::textCapacity),
            {"x-relevant-when", Kind::relevance},
            Text("x-site-location-absolute-directory", &S::absoluteDirectory, S::textCapacity),
            Text("x-web-page", &S::webPage, S::textCapacity),
            Text("x-zel-action-lock-controller", &S::actionLockController, S::lockCapacity),
            Text("x-zel-action-lock-initial", &S::actionLockInitial, S::lockCapacity),
            {"x-zel-action-lock-omit-site", Kind::omit},
            Number("x-zel-archive-allow-utf-8", &S::archiveAllowUTF8),
            Interval("x-zel-client-certificate-max-validity", Kind::interval,
                     &S::clientCertificateMaxValidity),
            Interval("x-zel-client-certificate-refresh-before", Kind::interval,
                     &S::clientCertificateRefreshBefore),
            Text("x-zel-fallback-server", &S::fallbackServer, S::textCapacity),
            Text("x-zel-minimum-supported-client-level", &S::minimumSupportedClientLevel,
                 S::clientLevelCapacity),
            Text("x-zel-minimum-supported-relay-level", &S::minimumSupportedRelayLevel,
                 S::relayLevelCapacity),
            Text("x-zel-mirror-download-url", &S::mirrorDownloadURL, S::textCapacity),
            Text("x-zel-mirror-gather-url", &S::mirrorGatherURL, S::textCapacity),
            Text("x-zel-report-charset", &S::reportCharset, S::charsetCapacity),
            Number("x-zel-require-fips-cryptography", &S::requireFIPSCryptography),
            Number("x-zel-require-tls12", &S::requireTLS12),
            {"x-zel-tls-ciphers", Kind::utf8, &S::tlsCiphers},
            Text("x-zel-zqv-charset", &S::zqvCharset, S::charsetCapacity),
        };
        std::sort(table.begin(), table.end(),
                  [](const Field& a, const Field& b) { return a.name < b.name; });
        return table;
    }();
    return fields;
}

bool IsASCIISpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Parses a pending hash-algorithm text into its list; the default list when that gives none.
const std::vector<std::string>& HashList(std::string& text, std::vector<std::string>& list) {
    if (!text.empty()) {
        std::string_view rest(text);
        while (!rest.empty() && IsASCIISpace(rest.front()))
            rest.remove_prefix(1);
        while (!rest.empty() && IsASCIISpace(rest.back()))
            rest.remove_suffix(1);
        list.clear();
        for (;;) {
            const std::size_t end = std::min(rest.find(';'), rest.size());
            std::string_view item = rest.substr(0, end);
            while (!item.empty() && IsASCIISpace(item.front()))
                item.remove_prefix(1);
            while (!item.empty() && item.back() == ' ')
                item.remove_suffix(1);
            list.emplace_back(item);
            if (end == rest.size()) break;
            rest.remove_prefix(end + 1);
        }
        text.clear();
    }
    if (list.empty()) list = {"sha256", "sha1"};
    return list;
}

bool LacksSHA1(const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), "sha1") == list.end();
}

} // namespace

std::size_t MastheadHeaderSet::GetOmitCount() const {
    if (!pendingOmitSite.empty()) {
        omitSites.push_back(std::move(pendingOmitSite));
        pendingOmitSite.clear();
    }
    return omitSites.size();
}

const std::string& MastheadHeaderSet::GetOmit(std::size_t index) const {
    return omitSites.at(index);
}

const std::vector<std::string>& MastheadHeaderSet::GetDownloadHashAlgorithmList() const {
    return HashList(downloadHashAlgorithmText, downloadHashAlgorithmList);
}

const std::vector<std::string>& MastheadHeaderSet::GetSignatureHashAlgorithmList() const {
    return HashList(signatureHashAlgorithmText, signatureHashAlgorithmList);
}

bool MastheadHeaderSet::DisableSHA1Downloads() const {
    return LacksSHA1(GetDownloadHashAlgorithmList());
}

bool MastheadHeaderSet::DisableSHA1Signatures() const {
    return LacksSHA1(GetSignatureHashAlgorithmList());
}

DataReceiver& MastheadPeriodMaker::operator()(TimeInterval& target) {
    target_ = &target;
    return *this;
}

void MastheadPeriodMaker::Start() {
    copy_(word_, wordCapacity, BoundedCopy::Case::lower).Start();
}

void MastheadPeriodMaker::ReceiveEnd() {
    if (!target_) throw StreamTargetNotSet();
    const auto found = std::lower_bound(
        periods.begin(), periods.end(), std::string_view(word_),
        [](const auto& entry, std::string_view word) { return entry.first < word; });
    *target_ = found != periods.end() && found->first == word_
                   ? TimeInterval(found->second * microsecondsPerSecond)
                   : oneDay;
}

DataReceiver& MastheadTimeIntervalMaker::operator()(TimeInterval& target) {
    target_ = &target;
    return *this;
}

void MastheadTimeIntervalMaker::Receive(ConstData bytes) {
    text_.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

void MastheadTimeIntervalMaker::ReceiveEnd() {
    if (!target_) throw StreamTargetNotSet();
    *target_ = TextToInterval(ConstData(text_.data(), text_.size()));
}

DataReceiver& VersionComparisonMaker::operator()(std::uint32_t supportedVersion,
                                                 VersionComparison& target) {
    supported_ = supportedVersion;
    target_ = &target;
    return *this;
}

void VersionComparisonMaker::Start() {
    number_().Start();
}

void VersionComparisonMaker::ReceiveEnd() {
    if (!target_) throw StreamTargetNotSet();
    number_.ReceiveEnd();
    if (!number_.IsNumber()) return;
    const std::uint32_t version = number_.Value();
    if (version == supported_)
        *target_ = VersionComparison::Equal;
    else if (*target_ == VersionComparison::None)
        *target_ = version < supported_ ? VersionComparison::Older : VersionComparison::Newer;
}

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
    if (guard_) guard_->Reset();
    MastheadHeaderSet& set = Set();
    const std::uint32_t supported = set.supportedMastheadVersion;
    set = MastheadHeaderSet();
    set.supportedMastheadVersion = supported;
}

bool MastheadHeaderSetMaker::TestRelevance() {
    if (!guard_) throw StreamTargetNotSet();
    return guard_->TestRelevance();
}

DataReceiver& MastheadHeaderSetMaker::StartField(std::uint64_t, ConstData name) {
    const std::string_view wanted(reinterpret_cast<const char*>(name.begin()), name.Size());
    const std::vector<Field>& fields = Vocabulary();
    const auto found =
        std::lower_bound(fields.begin(), fields.end(), wanted,
                         [](const Field& field, std::string_view w) { return field.name < w; });
    if (found == fields.end() || found->name != wanted) return DataReceiver::Ignore();
    MastheadHeaderSet& set = Set();
    switch (found->kind) {
    case Kind::copy:
        return copy_(set.*(found->text), found->capacity);
    case Kind::omit:
        if (!set.pendingOmitSite.empty()) {
            set.omitSites.push_back(std::move(set.pendingOmitSite));
            set.pendingOmitSite.clear();
        }
        return copy_(set.pendingOmitSite, MastheadHeaderSet::textCapacity);
    case Kind::decimal:
        return integer_(set.*(found->number));
    case Kind::raw:
    case Kind::utf8:
        return whole_(set.*(found->text));
    case Kind::period:
        return period_(set.*(found->interval));
    case Kind::interval:
        return interval_(set.*(found->interval));
    case Kind::version:
        return version_(set.supportedMastheadVersion, set.versionComparison);
    case Kind::relevance:
        if (!guard_) return relevanceCopy_(set.relevanceText);
        return tee_(guard_->Receiver(), relevanceCopy_(set.relevanceText));
    }
    return DataReceiver::Ignore();
}

DataReceiver& MastheadHeaderSetMaker::WholeCopy::operator()(std::string& target) {
    target_ = &target;
    return *this;
}

void MastheadHeaderSetMaker::WholeCopy::Receive(ConstData bytes) {
    target_->append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

DataReceiver& MastheadHeaderSetMaker::Tee::operator()(DataReceiver& first, DataReceiver& second) {
    first_ = &first;
    second_ = &second;
    return *this;
}

void MastheadHeaderSetMaker::Tee::Start() {
    first_->Start();
    second_->Start();
}

void MastheadHeaderSetMaker::Tee::Receive(ConstData bytes) {
    first_->Receive(bytes);
    second_->Receive(bytes);
}

void MastheadHeaderSetMaker::Tee::ReceiveEnd() {
    first_->ReceiveEnd();
    second_->ReceiveEnd();
}
