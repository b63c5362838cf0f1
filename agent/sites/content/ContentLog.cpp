// The installed writer of agent-log entries.
#include "agent/sites/content/ContentLog.h"

#include <utility>

namespace {

std::function<void(std::string_view)>& EntryWriter() {
    static std::function<void(std::string_view)> writer;
    return writer;
}

} // namespace

void ContentLog::SetEntryWriter(std::function<void(std::string_view)> writer) {
    EntryWriter() = std::move(writer);
}

void ContentLog::MakeEntry(std::string_view text) {
    if (EntryWriter()) EntryWriter()(text);
}

std::string ContentLog::PathText(const FileLocation& location) {
    return EncodingCast<std::string>(UStringRef<UTF8>(location.GetDisplayPath()));
}
