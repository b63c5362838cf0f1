// The whole-or-nothing copy through a temporary file beside the destination.
#include "agent/actions/downloads/WholeFileCopy.h"

#include "agent/actions/downloads/DownloadFileFacts.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"

#include <cstdint>
#include <vector>

void CopyFileWhole(const FileLocation& source, const FileLocation& destination) {
    const std::uint64_t size = DownloadFileFacts::SizeAt(source);
    UnixPlatform::FileReplacement replacement(destination);
    {
        UnixPlatform::FileReadingPath input(source, false);
        std::vector<std::uint8_t> block(65536);
        UnixPlatform::FileWriter writer(replacement.Path(), 0);
        for (FileReadingLoop loop(Data(block.data(), block.size()), input, 0); loop.Unfinished();
             ++loop)
            writer << *loop;
    }
    if (DownloadFileFacts::SizeAt(replacement.TemporaryLocation()) != size)
        throw CopiedFileIncomplete();
    replacement.Commit();
}
