// The portable file item's members that act on the file: setting its time with retries and
// checking its content.
#include "foundation/io/fileio/FileItem.h"

#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/text/checksums/ChecksumReceiver.h"

#include <array>

void FileItem::SetModificationTimeWithRetry(const Instant& time, const FileRetryLog& log,
                                            const FileRetryPolicy& policy) {
    RetryFileOperation([&] { SetModificationTime(time); }, U8("SetModificationTime"), Location(),
                       nullptr, log, policy);
}

std::uint32_t FileItem::Checksum() const {
    ChecksumReceiver checksum;
    FileReadingPath path(Location(), false);
    std::array<std::uint8_t, 2048> block;
    for (FileReadingLoop loop(Data(block.data(), block.size()), path, 0); loop.Unfinished(); ++loop)
        checksum.Receive(*loop);
    path.Close();
    return checksum.Checksum();
}
