// The masthead copies of a site's data folder.
#include "agent/client/MastheadCopies.h"

#include "files/storage/StoragePath.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"

#include <cstdint>
#include <vector>

namespace {

void ReplaceWithMastheadCopy(const FileLocation& masthead, const FileLocation& target) {
    UnixPlatform::FileReplacement replacement(target);
    UnixPlatform::FileWriter writer(replacement.Path(), 0);
    UnixPlatform::FileReadingPath input(masthead, false);
    std::vector<std::uint8_t> block(64 * 1024);
    for (FileReadingLoop loop(Data(block.data(), block.size()), input, 0); loop.Unfinished();
         ++loop)
        writer << *loop;
    input.Close();
    replacement.Commit();
}

} // namespace

void ReplaceSiteMastheadCopies(const FileLocation& masthead, const FileLocation& dataFolder) {
    ReplaceWithMastheadCopy(masthead, StoragePath::SiteMastheadLocation(dataFolder));
    ReplaceWithMastheadCopy(masthead, StoragePath::SiteAlternateMastheadLocation(dataFolder));
}
