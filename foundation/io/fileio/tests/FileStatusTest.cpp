// File status and file items: the four lookup states, kinds through symbolic links, and the
// errors for items without status.
#include "foundation/io/fileio/FileItem.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace {

using namespace FileTest;
using UnixPlatform::UnixFileInfo;

// Each test gets a fresh folder with a file, a directory, a link to each, and a dangling link. The
// name "nothing" is never created: the dangling link and the lookups of a missing entry rely on
// that.
class FileStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The length is checked through the link too, where it shows that the size comes from the
        // target and not from the link itself.
        file = folder.WriteFile("file", Pattern(1234));
        directory = folder.Child("dir");
        // A fatal failure here in SetUp keeps the test body from running on a half-built folder.
        ASSERT_EQ(::mkdir(directory.c_str(), 0777), 0);
        Link(file, folder.Child("toFile"));
        Link(directory, folder.Child("toDir"));
        Link(folder.Child("nothing"), folder.Child("dangling"));
    }

    Testing::TemporaryFolder folder;
    std::string file;
    std::string directory;
};

TEST_F(FileStatusTest, TheLookupTellsEntriesLinksDanglingLinksAndNothingApart) {
    struct Case {
        std::string name;
        std::int32_t state;
        int result;
        std::uint64_t size;
    };
    // A dangling link and a missing entry give the same ENOENT and the same size 0, so only the
    // state tells them apart.
    const Case cases[] = {
        {"file", UnixFileInfo::entry, 0, 1234},
        {"toFile", UnixFileInfo::link, 0, 1234},
        {"dangling", UnixFileInfo::danglingLink, ENOENT, 0},
        {"nothing", UnixFileInfo::noStatus, ENOENT, 0},
    };
    for (const Case& c : cases) {
        UnixFileInfo info;
        EXPECT_EQ(info.Set(At(folder.Child(c.name))), c.result) << c.name;
        EXPECT_EQ(info.State(), c.state) << c.name;
        EXPECT_EQ(info.Size(), c.size) << c.name;
        // A dangling link counts as existing, since the entry itself is there even though its
        // target isn't.
        EXPECT_EQ(info.Exists(), c.state != UnixFileInfo::noStatus) << c.name;
    }
}

// One lookup keeps both statuses: the link's own and that of the file it leads to.
TEST_F(FileStatusTest, TheEntryStatusIsTheLinkItself) {
    UnixFileInfo info;
    info.Set(At(folder.Child("toFile")));
    EXPECT_TRUE(S_ISLNK(info.EntryStatus().st_mode));
    EXPECT_TRUE(S_ISREG(info.TargetStatus().st_mode));
}

TEST_F(FileStatusTest, KindsFollowSymbolicLinks) {
    EXPECT_TRUE(FileItem(At(file)).IsFile());
    EXPECT_FALSE(FileItem(At(file)).IsDirectory());
    EXPECT_TRUE(FileItem(At(folder.Child("toFile"))).IsFile());
    EXPECT_TRUE(FileItem(At(directory)).IsDirectory());
    EXPECT_TRUE(FileItem(At(folder.Child("toDir"))).IsDirectory());
    EXPECT_TRUE(FileItem(At("/dev/null")).IsDev());
    const std::string fifo = folder.Child("fifo");
    // Asking for the kind of a FIFO needs no reader or writer at its other end, so the test can't
    // hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(FileItem(At(fifo)).IsFifo());
    EXPECT_FALSE(FileItem(At(fifo)).IsSocket());
}

TEST_F(FileStatusTest, BuildingAnItemWhereNothingIsFoundThrows) {
    EXPECT_THROW(FileItem(At(folder.Child("nothing"))), FileNotFoundError);
    // The link exists, but building an item follows it, so a missing target counts as not found.
    EXPECT_THROW(FileItem(At(folder.Child("dangling"))), FileNotFoundError);
}

TEST_F(FileStatusTest, ADanglingLinkToleratedByTheLookupIsNoKindAtAll) {
    // The platform's item is used directly because its lookup returns the error code instead of
    // throwing, which leaves the decision to the handler calls below.
    UnixPlatform::FileItem item;
    const int error = item.Lookup(At(folder.Child("dangling")));
    EXPECT_NO_THROW(item.HandleGetError(error, true));
    EXPECT_TRUE(item.HandleTryToGetError(true));
    EXPECT_FALSE(item.IsFile());
    EXPECT_FALSE(item.IsDirectory());
    EXPECT_FALSE(item.IsFifo());
    // The same error code throws once the flag no longer tolerates a dangling link.
    EXPECT_THROW(item.HandleGetError(error, false), FileNotFoundError);
}

TEST_F(FileStatusTest, AnItemWithoutStatusAnswersNoKindQuestion) {
    UnixPlatform::FileItem item;
    item.Lookup(At(folder.Child("nothing")));
    // Caught by hand because the error's content matters too: it names the location of the failed
    // lookup, which the item has kept, and carries code 0 rather than the lookup's ENOENT.
    try {
        item.IsFile();
        FAIL() << "no error for an item without status";
    } catch (const FileItemError& error) {
        EXPECT_EQ(Text(error.GetFirstPath()), folder.Child("nothing"));
        EXPECT_EQ(error.GetCode(), 0);
    }
    EXPECT_THROW(item.IsDirectory(), FileItemError);
    EXPECT_THROW(item.IsDev(), FileItemError);
}

} // namespace
