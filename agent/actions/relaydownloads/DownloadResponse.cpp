// Reading a relay's per-file answer lines, and the order of the answers.
#include "agent/actions/relaydownloads/DownloadResponse.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashValueMakers.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>
#include <string>

namespace {

bool SameHash(const NullOr<OpenSSLHashValue>& a, const NullOr<OpenSSLHashValue>& b) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    return *a == *b;
}

template <class T>
bool Differ(const NullOr<T>& a, const NullOr<T>& b) {
    return NullOrLessThan(a, b, std::less<T>()) || NullOrLessThan(b, a, std::less<T>());
}

bool DifferInDigest(const NullOr<OpenSSLHashValue>& a, const NullOr<OpenSSLHashValue>& b) {
    return NullOrLessThan(a, b, DigestLess) || NullOrLessThan(b, a, DigestLess);
}

NullOr<std::uint32_t> NumberOrNull(std::string_view value) {
    if (value == "null") return {};
    return ReadAsciiDecimalNumeral(
        ConstData(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
}

DownloadResponse::Status StatusOf(std::string_view value, std::string_view line) {
    if (value == "Available") return DownloadResponse::Available;
    if (value == "InProcess" || value == "NotAvailable") return DownloadResponse::NotAvailable;
    if (value == "ActiveDownloadsNoSpace") return DownloadResponse::ActiveDownloadsNoSpace;
    throw NotADownloadResponse(StdToUTF8Ref(line));
}

const char* EndOf(std::string_view piece) {
    return piece.data() + piece.size();
}

} // namespace

DownloadResponse::DownloadResponse(const NullOr<ActionID>& actionId,
                                   const NullOr<std::uint32_t>& ordinal,
                                   const NullOr<OpenSSLHashValue>& hash, Status status)
    : hash(hash), actionId(actionId), ordinal(ordinal), status(status) {}

DownloadResponse::DownloadResponse(const DownloadRequestTarget& target, Status status)
    : actionId(target.ActionId()), ordinal(target.Index()), status(status) {
    if (!target.Hashes().empty()) hash = target.Hashes().front();
}

bool operator==(const DownloadResponse& a, const DownloadResponse& b) {
    return SameHash(a.hash, b.hash) && a.actionId == b.actionId && a.ordinal == b.ordinal &&
           a.status == b.status;
}

bool operator<(const DownloadResponse& a, const DownloadResponse& b) {
    if (DifferInDigest(a.hash, b.hash)) return NullOrLessThan(a.hash, b.hash, DigestLess);
    if (Differ(a.actionId, b.actionId))
        return NullOrLessThan(a.actionId, b.actionId, std::less<>());
    if (Differ(a.ordinal, b.ordinal)) return NullOrLessThan(a.ordinal, b.ordinal, std::less<>());
    return static_cast<std::int32_t>(a.status) < static_cast<std::int32_t>(b.status);
}

namespace DownloadMirrorUtils {

std::string_view NextKey(const char* separator, const char* end) {
    const char* start = separator + 1;
    if (start > end) throw NextKeyOrValueException();
    const char* equals = std::find(start, end, '=');
    if (equals == end) throw NextKeyOrValueException();
    return std::string_view(start, static_cast<std::size_t>(equals - start));
}

std::string_view NextValue(const char* start, const char* end) {
    const char* equals = std::find(start, end, '=');
    if (equals == end) throw NextKeyOrValueException();
    const char* first = equals + 1;
    const char* last = std::find(first, end, ',');
    return std::string_view(first, static_cast<std::size_t>(last - first));
}

} // namespace DownloadMirrorUtils

DownloadResponse TextToDownloadResponse(std::string_view line) {
    using DownloadMirrorUtils::NextKey;
    using DownloadMirrorUtils::NextValue;
    const char* const end = line.data() + line.size();
    const std::string_view value1 = NextValue(line.data(), end);
    const NullOr<ActionID> actionId = NumberOrNull(value1);
    const std::string_view value2 = NextValue(EndOf(value1), end);
    const NullOr<std::uint32_t> ordinal = NumberOrNull(value2);
    const std::string_view key3 = NextKey(EndOf(value2), end);
    const std::string_view value3 = NextValue(EndOf(value2), end);
    NullOr<OpenSSLHashValue> hash;
    if (value3 != "null") {
        const std::string_view algorithm = key3 == "hash" ? std::string_view("sha1") : key3;
        hash = MakeOpenSSLHashValueFromHex(StdToUTF8Ref(value3), StdToUTF8Ref(algorithm));
    }
    const std::string_view value4 = NextValue(EndOf(value3), end);
    const DownloadResponse::Status status = StatusOf(value4, line);
    if ((actionId.IsNull() || ordinal.IsNull()) && hash.IsNull())
        throw NotADownloadResponse(StdToUTF8Ref(line));
    return DownloadResponse(actionId, ordinal, hash, status);
}
