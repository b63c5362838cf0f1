// DownloadRequestTarget: one file an agent asks its relay about before an action's downloads
// start, and its one-line text form in the request body. A target is exactly one of three kinds:
// a whole-action URL request (an action id alone), an indexed file (action, ordinal and URL) or a
// dynamic file (action, at least one digest, size and URL); the constructors refuse anything
// else.
#pragma once

#include "foundation/core/containers/NullOr.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/formats/url/URL.h"

#include <cstdint>
#include <string>
#include <vector>

// Absent values sort after present ones; two absent values are equal.
template <class T, class Less>
bool NullOrLessThan(const NullOr<T>& a, const NullOr<T>& b, Less less) {
    if (a.IsNull()) return false;
    if (b.IsNull()) return true;
    return less(*a, *b);
}

// The 32-bit number of an action on the wire.
using ActionID = std::uint32_t;

// A target of none of the three kinds.
class NotADownloadRequestTarget : public DebuggableException {};

class DownloadRequestTarget {
public:
    DownloadRequestTarget(const NullOr<ActionID>& actionId, const NullOr<std::uint32_t>& index,
                          const std::vector<OpenSSLHashValue>& hashes,
                          const NullOr<std::uint64_t>& size, const NullOr<URL>& url);

    static DownloadRequestTarget URLRequest(ActionID actionId);
    // The hash list holds `hash` when it is given, and is empty otherwise.
    static DownloadRequestTarget Indexed(ActionID actionId, std::uint32_t index, const URL& url,
                                         const NullOr<OpenSSLHashValue>& hash,
                                         const NullOr<std::uint64_t>& size);
    static DownloadRequestTarget Dynamic(ActionID actionId,
                                         const std::vector<OpenSSLHashValue>& hashes,
                                         std::uint64_t size, const URL& url);
    static DownloadRequestTarget Dynamic(ActionID actionId, const OpenSSLHashValue& hash,
                                         std::uint64_t size, const URL& url);

    bool IsURLRequest() const;
    bool IsIndexed() const;
    bool IsDynamic() const;

    const NullOr<ActionID>& ActionId() const { return actionId_; }
    const NullOr<std::uint32_t>& Index() const { return index_; }
    const std::vector<OpenSSLHashValue>& Hashes() const { return hashes_; }
    const NullOr<std::uint64_t>& Size() const { return size_; }
    const NullOr<URL>& Url() const { return url_; }

    // All five members equal; a hash equals another only when neither is empty.
    friend bool operator==(const DownloadRequestTarget& a, const DownloadRequestTarget& b);
    // By action id; then, for equal hash lists, by size, index and URL; else by the hash lists,
    // digest bytes compared as unsigned bytes. Absent values sort after present ones.
    friend bool operator<(const DownloadRequestTarget& a, const DownloadRequestTarget& b);

private:
    NullOr<ActionID> actionId_;
    NullOr<std::uint32_t> index_;
    std::vector<OpenSSLHashValue> hashes_;
    NullOr<std::uint64_t> size_;
    NullOr<URL> url_;
};

// "aid={id},index={idx},{sha1 field},size={size},url={url}" and then ",{alg}={hex}" for every
// other hash: the first SHA-1 hash goes right after the index (",sha1=null" without one), the
// URL percent-encoded, absent values "null".
std::string DownloadRequestTargetToText(const DownloadRequestTarget& target);

// Digests ordered by their bytes as unsigned bytes, a prefix before the longer value.
bool DigestLess(const OpenSSLHashValue& a, const OpenSSLHashValue& b);
