// Naming temporary files in the data folder and removing them again.
#include "files/storage/TemporaryClientFiles.h"

#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/platformhelpers/MainThread.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <cstdint>
#include <string>

namespace {

// The counter of temporary names; the main thread's alone.
std::uint64_t tempFileCounter = 0;

} // namespace

FileLocation TemporaryClientDataFileLocation(const UStringRef<UTF8>& name) {
    RequireMainThread();
    const auto number = MakeAsciiDecimalNumeral64(tempFileCounter);
    const std::string fileName = "__" + EncodingCast<std::string>(name) + number.CString();
    ++tempFileCounter;
    FileLocation location =
        StoragePath::CreateDataLocation().Child(EncodingCast<UStringRef<UTF8>>(fileName));
    ForceNonexistenceWithRetry(location, ClientFileRetryLog::The());
    return location;
}

FileRemover::~FileRemover() {
    RequireMainThread();
    try {
        ForceNonexistenceWithRetry(location_, ClientFileRetryLog::The());
    } catch (...) {
        // A file that cannot be removed is left behind; its next use removes it first.
    }
}
