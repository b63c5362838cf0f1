// Fuzz target: arbitrary bytes as the lower-cased head of an answer to a resumable transfer that
// expects a file of 30000 bytes from offset 0. The head is taken or refused with one of the
// transfer's own failures, never anything else; a taken range starts at 0 and ends at 29999.
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/HttpRestartableHandler.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/errorfamily/DownloadErrors.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::ScratchFolder folder("content-range", "1");
    static const DownloadFileInfo info("http://127.0.0.1/Content1.txt", "30000", "", "", true, true,
                                       1, false);
    HttpRestartableHandler handler({});
    handler.Set(info, URL(U8("http://127.0.0.1/Content1.txt")),
                FileLocation(StdToUTF8Ref(folder.path)), FileName(U8("1")), 0, 0, U8(""), false, 0,
                0, 0, false, 0, 0);
    const std::string head(reinterpret_cast<const char*>(data), size);
    for (const unsigned long status : {206ul, 200ul}) {
        handler.SetHttpStatus(status);
        try {
            handler.ProcessResponseHeader(StdToUTF8Ref(head));
            const std::string range =
                UTF8ToStd(HttpHandler::FindHeaderValue(StdToUTF8Ref(head), U8("content-range:")));
            Fuzz::Require(range.empty() || range.find("29999/30000") != std::string::npos);
            Fuzz::Require(handler.BytesReceived() == 0);
        } catch (const HttpRestartableBadRangeSpecifier&) {
        } catch (const HttpRestartableSizeMismatch&) {
        }
    }
    return 0;
}
