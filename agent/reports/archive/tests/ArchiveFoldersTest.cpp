// The archive folders: created private whatever the umask, emptied of files only, and the
// reserved names.
#include "agent/reports/archive/ArchiveFolders.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

// Creates the archive folders under a temporary root and looks at the result on disk: permission
// bits, the files left after cleaning, and the path of the next container.
// CreateArchiveFileLocations both makes the folders and returns the ArchiveFolders object whose
// cleaning methods are then called. ArchivedReservedName is checked by itself, as it needs no
// folder.
unsigned ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The umask belongs to the whole process, so it is put back on scope exit; otherwise the stat
// checks, the next root folder and later tests would run under it.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(ArchiveFolders, FoldersArePrivateWhateverTheUmask) {
    // 0277 is the hard case: a folder created with mode 0700 under it ends up as 0500, without
    // owner write. Reaching 0700 therefore takes an explicit mode change after creation.
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        Testing::TemporaryFolder root;
        const std::string global = root.Child("data/global");
        {
            ScopedUmask umask(mask);
            const ArchiveFolders folders =
                CreateArchiveFileLocations(FileLocation(StdToUTF8Ref(global)));
            EXPECT_EQ(UTF8ToStd(folders.nextArchive.GetDisplayPath().Ref()),
                      global + "/Archive/Next/Archive.dat");
        }
        for (const char* folder : {"/Archive", "/Archive/Last", "/Archive/Next"}) {
            EXPECT_EQ(ModeOf(global + folder), 0700u) << folder << " umask " << mask;
        }
    }
}

TEST(ArchiveFolders, FoldersMadeOpenBeforeBecomePrivate) {
    Testing::TemporaryFolder root;
    // These folders exist before the call, so a mode given at creation would have no effect on
    // them; their permissions have to be tightened separately.
    std::filesystem::create_directories(root.Child("Archive/Last"));
    ::chmod(root.Child("Archive").c_str(), 0777);
    ::chmod(root.Child("Archive/Last").c_str(), 0777);
    CreateArchiveFileLocations(FileLocation(StdToUTF8Ref(root.Path())));
    EXPECT_EQ(ModeOf(root.Child("Archive")), 0700u);
    EXPECT_EQ(ModeOf(root.Child("Archive/Last")), 0700u);
}

TEST(ArchiveFolders, CleaningDeletesFilesAndKeepsSubFolders) {
    Testing::TemporaryFolder root;
    const ArchiveFolders folders =
        CreateArchiveFileLocations(FileLocation(StdToUTF8Ref(root.Path())));
    for (const char* name : {"Archive/Last/Index.txt", "Archive/Last/Logs_0_a", "Archive/Next/_x",
                             "Archive/Next/Archive.dat"}) {
        root.WriteFile(name, "x");
    }
    std::filesystem::create_directory(root.Child("Archive/Next/sub"));
    root.WriteFile("Archive/Next/sub/kept", "x");
    // Empties Next alone; the file in Last must survive until CleanArchive.
    folders.CleanNextArchive();
    EXPECT_TRUE(std::filesystem::exists(root.Child("Archive/Last/Logs_0_a")));
    EXPECT_FALSE(std::filesystem::exists(root.Child("Archive/Next/_x")));
    folders.CleanArchive();
    EXPECT_TRUE(std::filesystem::is_empty(root.Child("Archive/Last")));
    EXPECT_TRUE(std::filesystem::exists(root.Child("Archive/Next/sub/kept")));
    // A missing folder must be accepted quietly: an exception here would fail the test.
    EmptyFolder(FileLocation(StdToUTF8Ref(root.Child("missing"))));
}

TEST(ArchiveFolders, ReservedNames) {
    // Names match as a whole and without regard to case, so "Index.txt2" and "Index.tx" are free.
    // A leading underscore reserves a name whatever follows, even nothing, while the empty name is
    // not reserved.
    const std::pair<const char*, bool> cases[] = {
        {"Index.txt", true}, {"INDEX.TXT", true}, {"archive.dat", true}, {"Index.tmp", true},
        {"_anything", true}, {"_", true},         {"Index.txt2", false}, {"Logs_0_a", false},
        {"Index.tx", false}, {"", false},
    };
    for (const auto& [name, reserved] : cases) {
        EXPECT_EQ(ArchivedReservedName(StdToUTF8Ref(name)), reserved) << name;
    }
}

} // namespace
