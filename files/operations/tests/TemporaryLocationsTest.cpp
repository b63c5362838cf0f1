// Unique files, folders and pipes; the temporary folder; temporary files deleted with their
// last holder.
#include "files/operations/TemporaryFileLocation.h"
#include "files/operations/UnixTemporaryLocations.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "testing/SelfAssignment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

std::string Text(const FileLocation& location) {
    return EncodingCast<std::string>(location.PathRef());
}

bool Exists(const FileLocation& location) {
    struct stat status {};
    return ::lstat(Text(location).c_str(), &status) == 0;
}

mode_t ModeOf(const FileLocation& location) {
    struct stat status {};
    ::lstat(Text(location).c_str(), &status);
    return status.st_mode;
}

TEST(UniqueLocations, MakeNewPrivateEntriesNamedByTheHint) {
    Testing::TemporaryFolder folder;
    const FileLocation file = CreateUniqueFileLocation(At(folder.Path()), U8("report"));
    const FileLocation other = CreateUniqueFileLocation(At(folder.Path()), U8("report"));
    const FileLocation dir = CreateUniqueDirLocation(At(folder.Path()), U8("d"));
    const FileLocation pipe = CreateUniquePipeLocation(At(folder.Child("beside")), U8("p"));
    EXPECT_EQ(Text(file).size(), folder.Path().size() + 1 + 6 + 6);
    EXPECT_EQ(Text(file).rfind(folder.Child("report"), 0), 0u);
    EXPECT_NE(Text(file), Text(other));
    EXPECT_TRUE(S_ISREG(ModeOf(file)));
    EXPECT_EQ(ModeOf(file) & 0777, 0600u);
    EXPECT_TRUE(S_ISDIR(ModeOf(dir)));
    EXPECT_EQ(ModeOf(dir) & 0777, 0700u);
    EXPECT_TRUE(S_ISFIFO(ModeOf(pipe)));
    EXPECT_EQ(Text(pipe).rfind(folder.Child("p"), 0), 0u);
    // The default hint, in a folder named by `near` or beside a file.
    const FileLocation near = CreateUniqueFileLocationWithHint(file);
    EXPECT_EQ(Text(near).rfind(folder.Child("tarnel"), 0), 0u);
}

TEST(UniqueLocations, FailuresAreCreateUniqueFileLocationFailed) {
    Testing::TemporaryFolder folder;
    struct Case {
        std::string folder;
        std::string hint;
        int code;
    };
    const Case cases[] = {
        {folder.Path(), std::string(1024, 'h'), 0},
        {folder.Child("missing"), "x", ENOENT},
    };
    for (const Case& c : cases) {
        for (const auto kind :
             {UnixPlatform::CreateType::file, UnixPlatform::CreateType::directory}) {
            try {
                UnixPlatform::CreateUniqueFileOrDirLocation(
                    At(c.folder), EncodingCast<UStringRef<UTF8>>(c.hint), kind);
                ADD_FAILURE() << c.folder;
            } catch (const CreateUniqueFileLocationFailed& error) {
                EXPECT_EQ(error.GetCode(), c.code) << c.folder;
            }
        }
    }
    EXPECT_THROW(CreateUniqueFileLocation(FileLocation(), U8("x")), EmptyFileLocationError);
}

TEST(UniqueLocations, TheTemporaryFolderAndNamesInIt) {
    EXPECT_EQ(Text(TemporaryFileDirLocation()), "/var/tmp");
    EXPECT_EQ(Text(UISessionDefaultDirectory(U8(""))), "/var/tmp/ZEL/ClientUI");
    EXPECT_EQ(Text(UISessionDefaultDirectory(U8("joe"))), "/var/tmp/ZEL/ClientUI/.joe");
    const FileLocation name = LocationForTemporaryFile();
    EXPECT_EQ(Text(name).rfind("/var/tmp/temp", 0), 0u);
    EXPECT_FALSE(Exists(name));
    FileLocation made;
    ASSERT_TRUE(MakeTemporaryFileLocation(made, U8("")));
    EXPECT_EQ(Text(made).rfind("/var/tmp/tarnel", 0), 0u);
    EXPECT_TRUE(Exists(made));
    ::unlink(Text(made).c_str());
    EXPECT_THROW(LocationForTemporaryFile(FileLocation()), EmptyFileLocationError);
}

TEST(TemporaryFileLocation, TheFileGoesWithItsLastHolder) {
    Testing::TemporaryFolder folder;
    FileLocation kept;
    {
        const TemporaryFileLocation alone(At(folder.Path()));
        kept = alone.location;
        EXPECT_TRUE(Exists(kept));
        EXPECT_TRUE(S_ISREG(ModeOf(kept)));
    }
    EXPECT_FALSE(Exists(kept));

    FileLocation source;
    FileLocation target;
    {
        TemporaryFileLocation a(At(folder.Path()));
        source = a.location;
        {
            TemporaryFileLocation b(At(folder.Path()));
            target = b.location;
            b = a;
            // The target's own file went at the assignment; both now name the source's.
            EXPECT_FALSE(Exists(target));
            EXPECT_EQ(Text(b.location), Text(source));
            const TemporaryFileLocation c(b);
        }
        EXPECT_TRUE(Exists(source));
        Testing::AssignToItself(a);
        EXPECT_TRUE(Exists(source));
    }
    EXPECT_FALSE(Exists(source));
}

TEST(TemporaryFileLocation, DeleteRemovesWhateverIsThereOrNothing) {
    Testing::TemporaryFolder folder;
    const TemporaryFileLocation temporary(At(folder.Path()));
    temporary.Delete();
    EXPECT_FALSE(Exists(temporary.location));
    EXPECT_NO_THROW(temporary.Delete());
    const std::string path = Text(temporary.location);
    ASSERT_EQ(::mkdir(path.c_str(), 0777), 0);
    folder.WriteFile(path.substr(folder.Path().size() + 1) + "/inner", "x");
    temporary.Delete();
    EXPECT_FALSE(Exists(temporary.location));
}

} // namespace
