// InvalidInspectorsDumpFile: its message.
#include "tools/query/dump/InvalidInspectorsDumpFile.h"

// Builds the full text once, at construction, so what(), uwhat() and Message() only expose the
// stored string.
InvalidInspectorsDumpFile::InvalidInspectorsDumpFile(const std::string& localPath)
    : message("Invalid inspectors dump file path: '" + localPath + "'") {}

UStringRef<UTF8> InvalidInspectorsDumpFile::uwhat() const noexcept {
    return EncodingCast<UStringRef<UTF8>>(message);
}
