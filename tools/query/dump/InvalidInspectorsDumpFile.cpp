// InvalidInspectorsDumpFile: its message.
#include "tools/query/dump/InvalidInspectorsDumpFile.h"

InvalidInspectorsDumpFile::InvalidInspectorsDumpFile(const std::string& localPath)
    : message("Invalid inspectors dump file path: '" + localPath + "'") {}

UStringRef<UTF8> InvalidInspectorsDumpFile::uwhat() const noexcept {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
    return UStringRef<UTF8>(bytes, bytes + message.size());
}
