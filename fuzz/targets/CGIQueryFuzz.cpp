// Fuzz target: arbitrary bytes as the query of a request URL, split into pairs, form-decoded and
// masked for the logs. Splitting and decoding accept anything; the masked URL, split again,
// must carry "XXXXX" as the value of every parameter whose name marks a secret. The URL layer's
// own errors may come out; nothing else may.
#include "agent/webserver/protocol/CGIUtility.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string query(reinterpret_cast<const char*>(data), size);
    CGIUtility::URLDecode(StdToUTF8Ref(query));
    CGIUtility::GetNameValuePairs(URLEncodedData(StdToUTF8Ref(query)));
    const std::string text = "/p?" + query;
    try {
        const URL sanitised = CGIUtility::SanitizeURL(URL(StdToUTF8Ref(text)));
        const URLInfo info(sanitised);
        if (!info.HasQuery()) return 0;
        for (const URLQueryParameter& pair : CGIUtility::GetNameValuePairs(info.Query()))
            if (CGIUtility::IsSensitiveParameter(pair.name.Ref()))
                Require(UTF8ToStd(pair.value.Ref()) == "XXXXX");
    } catch (const DebuggableException&) {
    }
    return 0;
}
