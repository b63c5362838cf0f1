// DownloadResponse: a relay's answer about one file of an action, read from one line of its
// answer to a download request: "{key}={action id},{key}={ordinal},{algorithm}={hex},{key}=
// {status}", absent values written "null". A response names its file by digest, or by action
// and ordinal, or both.
#pragma once

#include "agent/actions/relaydownloads/DownloadRequestTarget.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <cstdint>
#include <string_view>

// A response line ends before one of its four key=value fields.
class NextKeyOrValueException : public DebuggableException {};

// The line is not a response; the message is the line.
class NotADownloadResponse : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

class DownloadResponse {
public:
    enum Status : std::int32_t { Available = 0, NotAvailable = 1, ActiveDownloadsNoSpace = 2 };

    DownloadResponse(const NullOr<ActionID>& actionId, const NullOr<std::uint32_t>& ordinal,
                     const NullOr<OpenSSLHashValue>& hash, Status status);
    // The target's action id and index, and the first of its hashes (none when it has none).
    DownloadResponse(const DownloadRequestTarget& target, Status status);

    NullOr<OpenSSLHashValue> hash;
    NullOr<ActionID> actionId;
    NullOr<std::uint32_t> ordinal;
    Status status;

    friend bool operator==(const DownloadResponse& a, const DownloadResponse& b);
    // By hash, then action id, then ordinal (present values first, digests by their bytes), then
    // by status.
    friend bool operator<(const DownloadResponse& a, const DownloadResponse& b);
};

namespace DownloadMirrorUtils {

// From the byte after `separator` up to the next '='; NextKeyOrValueException when none follows.
std::string_view NextKey(const char* separator, const char* end);
// From the byte after the next '=' at or after `start` up to the next ',' or `end`;
// NextKeyOrValueException when no '=' follows. The value's end is where the next scan starts.
std::string_view NextValue(const char* start, const char* end);

} // namespace DownloadMirrorUtils

// One response line. Throws NextKeyOrValueException for fewer than four fields,
// NotADownloadResponse for an unknown status (compared exactly) or a line that names no file,
// NotANumeral or NumeralTooLarge for an id or ordinal that is not a 32-bit decimal number, and
// the hash layer's errors for an unknown algorithm or bad hexadecimal digits.
DownloadResponse TextToDownloadResponse(std::string_view line);
