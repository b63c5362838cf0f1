// Opening a file as an owned standard I/O stream.
#include "foundation/io/platformhelpers/OwnedFile.h"

OwnedFILE AutoFILEOpen(const FileLocation& location, const char* mode) {
    try {
        // On this platform off_t is 64 bits wide, so fopen is the large-file open.
        return OwnedFILE(std::fopen(location.LibPath().begin(), mode));
    } catch (const std::exception&) {
        return OwnedFILE();
    }
}
