// Opening a file as an owned standard I/O stream, through the file layer.
#include "foundation/io/platformhelpers/OwnedFile.h"

#include "foundation/io/fileio/UnixFileWritingPath.h"

#include <unistd.h>

#include <string>

OwnedFILE AutoFILEOpen(const FileLocation& location, const char* mode) {
    try {
        // "r" reads an existing regular file, "w" writes a new or emptied one (OpenAsNewFileAt),
        // "a" appends to one; a stream that is to read and write ("r+", "w+", "a+") is not opened.
        const std::string how = mode;
        if (how.empty() || how.find('+') != std::string::npos) return OwnedFILE();
        UnixPlatform::PathOpen open = UnixPlatform::PathOpen::Reading;
        if (how.front() == 'w') open = UnixPlatform::PathOpen::AsNew;
        if (how.front() == 'a') open = UnixPlatform::PathOpen::Appending;
        const auto path = location.LibPath();
        const int descriptor = UnixPlatform::OpenPath(path.begin(), open);
        if (descriptor == -1) return OwnedFILE();
        FILE* stream = ::fdopen(descriptor, mode);
        if (stream == nullptr) ::close(descriptor);
        return OwnedFILE(stream);
    } catch (const std::exception&) {
        return OwnedFILE();
    }
}
