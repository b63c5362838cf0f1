// Local-character-set texts of the package cache as relevance strings and back.
#include "relevance/inspectors/svr4/PackageText.h"

#include "foundation/transcoding/Transcoder.h"
#include "relevance/types/core/StringFunctions.h"

inspector_string LocalText(std::string_view text) {
    return AsInspectorString(UStringRef<Local8Bit>(text.data(), text.data() + text.size()));
}

std::string LocalIndex(const inspector_string& index) {
    const AutoUString<Local8Bit> local = Transcode<Local8Bit, UTF8>(index.Text());
    return std::string(local.begin(), local.end());
}
