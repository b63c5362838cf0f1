// Download request targets: their kinds, order and text form.
#include "agent/actions/relaydownloads/DownloadRequestTarget.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/url/PercentCoding.h"

#include <algorithm>

namespace {

template <class T>
bool NullOrLessThan(const NullOr<T>& a, const NullOr<T>& b) {
    return NullOrLessThan(a, b, [](const T& x, const T& y) { return x < y; });
}

bool SameHashes(const std::vector<OpenSSLHashValue>& a, const std::vector<OpenSSLHashValue>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool IsSha1(const OpenSSLHashValue& hash) {
    try {
        return hash.GetAlgorithm() == nidSHA1;
    } catch (...) {
        return false;
    }
}

void AppendHash(std::string& text, const OpenSSLHashValue& hash) {
    text += ",";
    text += UTF8ToStd(hash.GetAlgorithmName().Ref());
    text += "=";
    text += hash.AsHexString();
}

template <class T>
std::string NumberOrNull(const NullOr<T>& value) {
    return value.IsNull() ? "null" : std::to_string(*value);
}

} // namespace

bool DigestLess(const OpenSSLHashValue& a, const OpenSSLHashValue& b) {
    const ConstData x = a.Bytes(), y = b.Bytes();
    return std::lexicographical_compare(x.Start(), x.Start() + x.Size(), y.Start(),
                                        y.Start() + y.Size());
}

DownloadRequestTarget::DownloadRequestTarget(const NullOr<ActionID>& actionId,
                                             const NullOr<std::uint32_t>& index,
                                             const std::vector<OpenSSLHashValue>& hashes,
                                             const NullOr<std::uint64_t>& size,
                                             const NullOr<URL>& url)
    : actionId_(actionId), index_(index), hashes_(hashes), size_(size), url_(url) {
    if (!IsURLRequest() && !IsIndexed() && !IsDynamic()) throw NotADownloadRequestTarget();
}

DownloadRequestTarget DownloadRequestTarget::URLRequest(ActionID actionId) {
    return DownloadRequestTarget(actionId, {}, {}, {}, {});
}

DownloadRequestTarget DownloadRequestTarget::Indexed(ActionID actionId, std::uint32_t index,
                                                     const URL& url,
                                                     const NullOr<OpenSSLHashValue>& hash,
                                                     const NullOr<std::uint64_t>& size) {
    std::vector<OpenSSLHashValue> hashes;
    if (!hash.IsNull()) hashes.push_back(*hash);
    return DownloadRequestTarget(actionId, index, hashes, size, url);
}

DownloadRequestTarget DownloadRequestTarget::Dynamic(ActionID actionId,
                                                     const std::vector<OpenSSLHashValue>& hashes,
                                                     std::uint64_t size, const URL& url) {
    return DownloadRequestTarget(actionId, {}, hashes, size, url);
}

DownloadRequestTarget DownloadRequestTarget::Dynamic(ActionID actionId,
                                                     const OpenSSLHashValue& hash,
                                                     std::uint64_t size, const URL& url) {
    return Dynamic(actionId, std::vector<OpenSSLHashValue>{hash}, size, url);
}

bool DownloadRequestTarget::IsURLRequest() const {
    return !actionId_.IsNull() && index_.IsNull() && url_.IsNull() && hashes_.empty() &&
           size_.IsNull();
}

bool DownloadRequestTarget::IsIndexed() const {
    return !actionId_.IsNull() && !index_.IsNull() && !url_.IsNull();
}

bool DownloadRequestTarget::IsDynamic() const {
    return !actionId_.IsNull() && index_.IsNull() && !url_.IsNull() && !hashes_.empty() &&
           !size_.IsNull();
}

bool operator==(const DownloadRequestTarget& a, const DownloadRequestTarget& b) {
    return a.actionId_ == b.actionId_ && a.index_ == b.index_ && SameHashes(a.hashes_, b.hashes_) &&
           a.size_ == b.size_ && a.url_ == b.url_;
}

bool operator<(const DownloadRequestTarget& a, const DownloadRequestTarget& b) {
    if (a.actionId_ != b.actionId_) return NullOrLessThan(a.actionId_, b.actionId_);
    if (SameHashes(a.hashes_, b.hashes_)) {
        if (a.size_ != b.size_) return NullOrLessThan(a.size_, b.size_);
        if (a.index_ != b.index_) return NullOrLessThan(a.index_, b.index_);
        return NullOrLessThan(a.url_, b.url_);
    }
    return std::lexicographical_compare(a.hashes_.begin(), a.hashes_.end(), b.hashes_.begin(),
                                        b.hashes_.end(), DigestLess);
}

std::string DownloadRequestTargetToText(const DownloadRequestTarget& target) {
    std::string text =
        "aid=" + NumberOrNull(target.ActionId()) + ",index=" + NumberOrNull(target.Index());
    const std::vector<OpenSSLHashValue>& hashes = target.Hashes();
    const auto sha1 = std::find_if(hashes.begin(), hashes.end(), IsSha1);
    if (sha1 != hashes.end() && !sha1->IsEmpty())
        AppendHash(text, *sha1);
    else
        text += ",sha1=null";
    text += ",size=" + NumberOrNull(target.Size()) + ",url=";
    text += target.Url().IsNull() ? std::string("null")
                                  : PercentEncode(ConstData(UTF8ToStd(target.Url()->UText())));
    for (auto hash = hashes.begin(); hash != hashes.end(); ++hash)
        if (hash != sha1 && !hash->IsEmpty()) AppendHash(text, *hash);
    return text;
}
