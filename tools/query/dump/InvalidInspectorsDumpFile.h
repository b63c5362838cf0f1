// InvalidInspectorsDumpFile: the inspector catalogue cannot be written at the path that
// OVKDumpInspectorsFilePath names (the old entry cannot be removed, it is a folder, or the
// catalogue's output cannot be made).
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <string>

class InvalidInspectorsDumpFile : public DebuggableException {
public:
    // `localPath`: the path as the environment gave it, in the local 8-bit code page.
    explicit InvalidInspectorsDumpFile(const std::string& localPath);

    const char* what() const noexcept override { return message.c_str(); }
    UStringRef<UTF8> uwhat() const noexcept override;
    // "Invalid inspectors dump file path: '<path>'".
    const char* Message() const noexcept { return message.c_str(); }

private:
    std::string message;
};
