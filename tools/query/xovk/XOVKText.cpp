// xovk's text transfers that need no window.
#include "tools/query/xovk/XOVKText.h"

#include "foundation/io/fileutil/ReadFile.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/StringReceiver.h"

namespace XOVK {

std::string ReadTextWithLineFeeds(const FileLocation& location) {
    std::string text;
    StringReceiver collector(text);
    LineFlattener flattener;
    ReadFile(location, flattener(LineFlattener::lf, collector), 0);
    return text;
}

std::optional<std::string> FileNameInField(std::string_view fieldText) {
    if (fieldText.size() <= cFileNameStart || !fieldText.starts_with(filename)) return std::nullopt;
    return std::string(fieldText.substr(cFileNameStart));
}

std::optional<std::string_view> TextBeforeLineEnd(std::string_view fieldText) {
    const std::size_t end = fieldText.find_first_of("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    return fieldText.substr(0, end);
}

} // namespace XOVK
