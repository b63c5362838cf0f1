// Fuzz target: arbitrary bytes as a relay's answer to a download request. Reading either gives
// responses that each name a file (a digest, or an action and an ordinal) with a known status,
// or raises one of the reader's errors; nothing else may escape.
#include "agent/actions/relaydownloads/DownloadBodies.h"

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/streams/ConstDataReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ConstDataReader reader{ConstData(data, size)};
    try {
        for (const DownloadResponse& response : ReadDownloadResponse(reader)) {
            const bool named = !response.hash.IsNull() ||
                               (!response.actionId.IsNull() && !response.ordinal.IsNull());
            if (!named) std::abort();
            if (response.status < DownloadResponse::Available ||
                response.status > DownloadResponse::ActiveDownloadsNoSpace)
                std::abort();
        }
    } catch (const DebuggableException&) {
    }
    return 0;
}
