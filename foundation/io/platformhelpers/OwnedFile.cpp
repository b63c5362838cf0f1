// Opening a file as an owned standard I/O stream.
#include "foundation/io/platformhelpers/OwnedFile.h"

#include <string>

OwnedFILE AutoFILEOpen(const FileLocation& location, const char* mode) {
    try {
        // On this platform off_t is 64 bits wide, so fopen is the large-file open; "e" opens the
        // descriptor close-on-exec, so that no program started meanwhile inherits it.
        const std::string closeOnExec = std::string(mode) + "e";
        return OwnedFILE(std::fopen(location.LibPath().begin(), closeOnExec.c_str()));
    } catch (const std::exception&) {
        return OwnedFILE();
    }
}
