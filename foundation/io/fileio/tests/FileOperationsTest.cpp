// File-system verbs: deleting files, folders and links to folders, copying, and moving into
// place (also across file systems); another user's link on the way refused by every verb.
#include "foundation/io/fileio/FileOperations.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/FolderTree.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace FileTest;

// lstat looks at the entry itself, so a dangling link exists here, which the tests on links depend
// on. Any failure of the call counts as absence, not only a missing entry.
bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

class FileOperationsTest : public ::testing::Test {
protected:
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a string. The mode 0777 is still cut by the process's umask.
    std::string MakeDirectory(const std::string& name) {
        const std::string path = folder.Child(name);
        EXPECT_EQ(::mkdir(path.c_str(), 0777), 0) << path;
        return path;
    }

    Testing::TemporaryFolder folder;
};

TEST_F(FileOperationsTest, ForceMoveFileMovesOntoNothingAndReplacesAFile) {
    const std::string from = folder.WriteFile("from", "new");
    const std::string to = folder.Child("to");
    ForceMoveFile(At(from), At(to));
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(Slurp(to), "new");
    const std::string next = folder.WriteFile("next", "newer");
    // By now "to" holds "new" from the first move, so this call meets an existing file and must
    // replace it without an error.
    ForceMoveFile(At(next), At(to));
    EXPECT_EQ(Slurp(to), "newer");
}

TEST_F(FileOperationsTest, ForceMoveFileOfAMissingSourceFailsAndTouchesNothing) {
    const std::string to = folder.WriteFile("to", "keep");
    try {
        ForceMoveFile(At(folder.Child("missing")), At(to));
        // FAIL records the failure and returns from the test; it throws nothing that the handler
        // below could catch by mistake.
        FAIL() << "moved nothing";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(Text(error.GetFirstPath()), folder.Child("missing"));
        // The code is 0 and not ENOENT: the exception type alone says what is wrong, and no system
        // error number comes with it.
        EXPECT_EQ(error.GetCode(), 0);
    }
    EXPECT_EQ(Slurp(to), "keep");
}

TEST_F(FileOperationsTest, AFileMeetingAFolderIsDirectoryFoundErrorNamingTheFolder) {
    const std::string file = folder.WriteFile("file", "x");
    const std::string directory = MakeDirectory("dir");
    try {
        ForceMoveFile(At(file), At(directory));
        FAIL() << "moved a file onto a folder";
    } catch (const DirectoryFoundError& error) {
        // The folder is named whichever side it stands on: here it is the target, and in the
        // second half the source. A handler can therefore rely on the first path being the folder.
        EXPECT_EQ(Text(error.GetFirstPath()), directory);
    }
    try {
        ForceMoveFile(At(directory), At(file));
        FAIL() << "moved a folder onto a file";
    } catch (const DirectoryFoundError& error) {
        EXPECT_EQ(Text(error.GetFirstPath()), directory);
    }
    EXPECT_EQ(Slurp(file), "x");
}

TEST_F(FileOperationsTest, AFolderReplacesAnEmptyFolderButNotAFullOne) {
    const std::string from = MakeDirectory("from");
    folder.WriteFile("from/inside", "x");
    const std::string empty = MakeDirectory("empty");
    // An empty folder gives way to the moved one. From here on "empty" is no longer empty: it
    // holds "inside", which is why the next move onto it must fail.
    ForceMoveFile(At(from), At(empty));
    EXPECT_EQ(Slurp(empty + "/inside"), "x");
    const std::string other = MakeDirectory("other");
    EXPECT_THROW(ForceMoveFile(At(other), At(empty)), FileIOError);
    // After the refusal both sides must be as before: the source still in place and the target
    // with its content.
    EXPECT_TRUE(Exists(other));
    EXPECT_EQ(Slurp(empty + "/inside"), "x");
}

TEST_F(FileOperationsTest, EmptyLocationsAreRefused) {
    const std::string file = folder.WriteFile("file", "x");
    EXPECT_THROW(ForceMoveFile(FileLocation(), At(file)), EmptyFileLocationError);
    EXPECT_THROW(ForceMoveFile(At(file), FileLocation()), EmptyFileLocationError);
    EXPECT_EQ(Slurp(file), "x");
}

TEST_F(FileOperationsTest, MoveFileRefusesAnExistingTarget) {
    const std::string from = folder.WriteFile("from", "a");
    const std::string to = folder.WriteFile("to", "b");
    // Unlike ForceMoveFile, the plain move does not replace: an existing target gives
    // FileFoundError, and both files keep their content.
    EXPECT_THROW(UnixPlatform::MoveFile(At(from), At(to)), FileFoundError);
    EXPECT_EQ(Slurp(from), "a");
    EXPECT_EQ(Slurp(to), "b");
}

TEST_F(FileOperationsTest, AFailedRenameIsFileMoveErrorNamingBoth) {
    const std::string from = folder.WriteFile("from", "a");
    // The source exists and the target does not, so neither of the earlier refusals applies. The
    // rename itself fails because the parent folder is missing, and its ENOENT is passed on in the
    // error together with both paths.
    const std::string to = folder.Child("missing/to");
    try {
        UnixPlatform::MoveFile(At(from), At(to));
        FAIL() << "moved into a missing folder";
    } catch (const FileMoveError& error) {
        EXPECT_EQ(Text(error.GetFirstPath()), from);
        EXPECT_EQ(Text(error.GetSecondPath()), to);
        EXPECT_EQ(error.GetCode(), ENOENT);
    }
}

// A folder on another file system than the temporary folder, removed with its contents.
class OtherFileSystemFolder {
public:
    OtherFileSystemFolder() {
        // mkdtemp writes the final name over the X's, so it needs a writable array and not a
        // string literal. If it fails, path_ stays empty, and the tests take that as a reason to
        // skip.
        char pattern[] = "/dev/shm/zeltest.XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
    }
    ~OtherFileSystemFolder() {
        // A destructor must not throw, so the clean-up uses the overload that reports into an
        // error code. An empty path means that there is nothing to remove.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Two paths with different device numbers lie on different file systems, where rename fails with
// EXDEV and a move has to copy instead. The tests compare the numbers first, since equal ones
// would let a plain rename pass for such a move.
dev_t DeviceOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_dev;
}

TEST_F(FileOperationsTest, AcrossFileSystemsAFileIsCopiedWithItsTimeAndItsSourceRemoved) {
    const OtherFileSystemFolder other;
    if (other.Path().empty() || DeviceOf(other.Path()) == DeviceOf(folder.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string content = Pattern(200000);
    const std::string from = folder.WriteFile("from", content);
    // The first entry is the access time, the second the modification time. They differ, so the
    // check of st_mtime at the end would notice if the two were swapped.
    const struct timeval times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimes(from.c_str(), times), 0);
    const std::string to = other.Path() + "/to";
    ::close(::open(to.c_str(), O_CREAT | O_WRONLY, 0600));
    // The target has just been created as an empty file, so this also shows that the copying path
    // replaces an existing file.
    ForceMoveFile(At(from), At(to));
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(Slurp(to), content);
    struct stat status {};
    ASSERT_EQ(::stat(to.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, 1234567890);
}

TEST_F(FileOperationsTest, DeleteDirectoryOfALinkRemovesOnlyTheLink) {
    const std::string real = MakeDirectory("real");
    Link(real, folder.Child("link"));
    UnixPlatform::DeleteDirectory(At(folder.Child("link")));
    EXPECT_FALSE(Exists(folder.Child("link")));
    EXPECT_TRUE(Exists(real));
    // A plain file is refused with DirectoryNotFoundError: the entry exists, but it is not a
    // folder.
    EXPECT_THROW(UnixPlatform::DeleteDirectory(At(folder.WriteFile("f", ""))),
                 DirectoryNotFoundError);
}

TEST_F(FileOperationsTest, ForceNonexistenceRemovesOneEntryOrNothing) {
    // The aim is that nothing is there afterwards, so a missing entry already counts as success.
    EXPECT_NO_THROW(UnixPlatform::ForceNonexistence(At(folder.Child("missing"))));
    Link(folder.Child("nothing"), folder.Child("dangling"));
    UnixPlatform::ForceNonexistence(At(folder.Child("dangling")));
    EXPECT_FALSE(Exists(folder.Child("dangling")));
    const std::string full = MakeDirectory("full");
    folder.WriteFile("full/x", "");
    // Only a single entry is removed, never a tree: a folder with content is an error and keeps
    // its content.
    EXPECT_THROW(UnixPlatform::ForceNonexistence(At(full)), FileIOError);
    EXPECT_TRUE(Exists(full + "/x"));
}

TEST_F(FileOperationsTest, CopyFileRefusesAnExistingTargetAndAMissingSource) {
    const std::string from = folder.WriteFile("from", "a");
    const std::string to = folder.WriteFile("to", "b");
    // An existing target gives FileExistsError here, where MoveFile gives FileFoundError, so a
    // caller that handles both verbs must know both types.
    EXPECT_THROW(UnixPlatform::CopyFile(At(from), At(to)), FileExistsError);
    EXPECT_THROW(UnixPlatform::CopyFile(At(folder.Child("missing")), At(folder.Child("new"))),
                 FileNotFoundError);
    UnixPlatform::CopyFile(At(from), At(folder.Child("copy")));
    EXPECT_EQ(Slurp(folder.Child("copy")), "a");
    EXPECT_EQ(Slurp(from), "a");
}

// lstat keeps a link from being reported as what it leads to. The result holds the kind of entry
// together with the permission bits, so callers either mask it or pass it to the S_IS macros.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode;
}

TEST_F(FileOperationsTest, CreateFileGivesAnyModeButTheDefaultExactly) {
    // The mask belongs to the whole process, so the old value is kept here and put back at the
    // end; otherwise later tests would create files with other modes.
    const mode_t mask = ::umask(0027);
    struct Case {
        std::uint32_t mode;
        mode_t expected;
    };
    // Only the default 0666 is cut by the mask: 0666 without 0027 is 0640. The others must arrive
    // as given: with the mask applied, 0644 would become 0640 and 0777 would become 0750.
    for (const Case& c : {Case{0666, 0640}, Case{0600, 0600}, Case{0644, 0644}, Case{0777, 0777}}) {
        const std::string path = folder.Child("f" + std::to_string(c.mode));
        UnixPlatform::CreateFile(At(path), UnixPlatform::FileCreatingInfo{c.mode});
        EXPECT_EQ(ModeOf(path) & 07777, c.expected) << std::oct << c.mode;
        EXPECT_TRUE(S_ISREG(ModeOf(path)));
        EXPECT_EQ(Slurp(path), "");
    }
    ::umask(mask);
}

TEST_F(FileOperationsTest, CreatingWhereSomethingIsFailsAndLeavesItAlone) {
    const std::string file = folder.WriteFile("file", "keep");
    const std::string dir = MakeDirectory("dir");
    // A create call that followed this link would make "nowhere" instead of failing, so its
    // absence is checked after all the verbs have run.
    Link(folder.Child("nowhere"), folder.Child("dangling"));
    Link(file, folder.Child("link"));
    for (const std::string& path : {file, dir, folder.Child("dangling"), folder.Child("link")}) {
        SCOPED_TRACE(path);
        // Comparing with typeid asks for this very type. EXPECT_THROW would also accept a class
        // derived from it.
        EXPECT_EQ(ThrownType([&] { UnixPlatform::CreateFile(At(path), {}); }),
                  typeid(FileFoundError));
        EXPECT_EQ(ThrownType([&] { UnixPlatform::CreateFifo(At(path), {}); }),
                  typeid(FileFoundError));
        EXPECT_EQ(ThrownType([&] { UnixPlatform::CreateDirectory(At(path), {}); }),
                  typeid(DirectoryFoundError));
    }
    EXPECT_EQ(Slurp(file), "keep");
    EXPECT_FALSE(Exists(folder.Child("nowhere")));
    // An empty location is reported differently by the two layers: the platform verbs throw their
    // own "create failed" types, while the general CreateFile throws EmptyFileLocationError.
    EXPECT_EQ(ThrownType([] { UnixPlatform::CreateFile(FileLocation(), {}); }),
              typeid(FileCreateFailed));
    EXPECT_EQ(ThrownType([] { UnixPlatform::CreateDirectory(FileLocation(), {}); }),
              typeid(DirectoryCreateFailed));
    EXPECT_EQ(ThrownType([] { CreateFile(FileLocation()); }), typeid(EmptyFileLocationError));
    EXPECT_EQ(ThrownType([&] { CreateFile(At(folder.Child("missing/f"))); }),
              typeid(FileNotFoundError));
}

TEST_F(FileOperationsTest, CreateFifoAndDirectoryMakeTheirKind) {
    UnixPlatform::CreateFifo(At(folder.Child("pipe")), {});
    EXPECT_TRUE(S_ISFIFO(ModeOf(folder.Child("pipe"))));
    // Mode 0700 is not touched by a usual umask, which clears bits of group and others only, so
    // the mode can be compared exactly.
    CreateDirectory(At(folder.Child("d")), UnixPlatform::DirectoryCreatingInfo{0700});
    EXPECT_TRUE(S_ISDIR(ModeOf(folder.Child("d"))));
    EXPECT_EQ(ModeOf(folder.Child("d")) & 0777, 0700u);
}

TEST_F(FileOperationsTest, ForceDirectoryExistenceCreatesOneLevelOrAcceptsAFolder) {
    const std::string real = MakeDirectory("real");
    Link(real, folder.Child("link"));
    EXPECT_NO_THROW(ForceDirectoryExistence(At(real)));
    // A link that leads to a folder is accepted as the folder. A dangling one, further down, is an
    // entry that is not a folder and gives FileFoundError, the same as a plain file.
    EXPECT_NO_THROW(ForceDirectoryExistence(At(folder.Child("link"))));
    ForceDirectoryExistence(At(folder.Child("new")));
    EXPECT_TRUE(S_ISDIR(ModeOf(folder.Child("new"))));
    EXPECT_THROW(ForceDirectoryExistence(At(folder.WriteFile("f", ""))), FileFoundError);
    Link(folder.Child("nowhere"), folder.Child("dangling"));
    EXPECT_THROW(ForceDirectoryExistence(At(folder.Child("dangling"))), FileFoundError);
    // Neither "a" nor "a/b" exists. Only the last level would be created, so the missing parent is
    // an error; CreateDirectoryTree is the verb that makes both.
    EXPECT_THROW(ForceDirectoryExistence(At(folder.Child("a/b"))), FileNotFoundError);
    EXPECT_THROW(UnixPlatform::ForceDirectoryExistence(FileLocation(), {}), EmptyFileLocationError);
}

TEST_F(FileOperationsTest, CreateDirectoryTreeCreatesEveryMissingFolder) {
    MakeDirectory("a");
    const std::string deep = folder.Child("a/b/c");
    // "a" is there already, so the call has to step over it and make "b" and then "c". A second
    // call finds the whole path and must succeed without doing anything.
    UnixPlatform::CreateDirectoryTree(At(deep));
    EXPECT_TRUE(S_ISDIR(ModeOf(folder.Child("a/b"))));
    EXPECT_TRUE(S_ISDIR(ModeOf(deep)));
    EXPECT_NO_THROW(UnixPlatform::CreateDirectoryTree(At(deep)));
    folder.WriteFile("a/file", "");
    // A file in the middle of the path and a file at its end are both refused. Only for the second
    // is the exact type, FileFoundError, expected.
    EXPECT_THROW(UnixPlatform::CreateDirectoryTree(At(folder.Child("a/file/x"))), FileIOError);
    EXPECT_THROW(UnixPlatform::CreateDirectoryTree(At(folder.Child("a/file"))), FileFoundError);
    // The root always exists and has no parent to create, so the walk up the path must end there.
    EXPECT_NO_THROW(UnixPlatform::CreateDirectoryTree(At("/")));
}

// A tree with files, a sub-folder, a link to a file, a dangling link and a link to a folder
// outside it.
std::string MakeTree(const Testing::TemporaryFolder& folder, const std::string& outside) {
    const std::string tree = folder.Child("tree");
    ::mkdir(tree.c_str(), 0777);
    ::mkdir((tree + "/sub").c_str(), 0777);
    ::mkdir((tree + "/sub/deeper").c_str(), 0777);
    folder.WriteFile("tree/f", "1");
    folder.WriteFile("tree/.hidden", "2");
    folder.WriteFile("tree/sub/deeper/g", "3");
    // The targets of all three links are absolute paths when the folder's path is, so they lead to
    // the same places wherever the links themselves are.
    Link(tree + "/f", tree + "/sub/link-to-file");
    Link(tree + "/nowhere", tree + "/dangling");
    Link(outside, tree + "/sub/outside");
    return tree;
}

TEST_F(FileOperationsTest, DeleteRecursiveRemovesLinksButNeverWhatTheyLeadTo) {
    const std::string outside = MakeDirectory("outside");
    folder.WriteFile("outside/keep", "k");
    const std::string tree = MakeTree(folder, outside);
    DeleteRecursive(At(tree));
    EXPECT_FALSE(Exists(tree));
    // The tree held a link to "outside", so a deletion that followed links would have emptied that
    // folder before removing the link.
    EXPECT_EQ(Slurp(outside + "/keep"), "k");
}

TEST_F(FileOperationsTest, DeleteContentsKeepsTheFolderAndTouchesNothingThroughALink) {
    const std::string outside = MakeDirectory("outside");
    folder.WriteFile("outside/keep", "k");
    const std::string tree = MakeTree(folder, outside);
    Link(outside, folder.Child("link-to-outside"));
    // Given a link to a folder, the call succeeds but removes nothing behind it; the content is
    // checked at once, before the real tree is emptied.
    DeleteContents(At(folder.Child("link-to-outside")));
    EXPECT_EQ(Slurp(outside + "/keep"), "k");
    DeleteContents(At(tree));
    EXPECT_TRUE(S_ISDIR(ModeOf(tree)));
    EXPECT_TRUE(std::filesystem::is_empty(tree));
    EXPECT_EQ(Slurp(outside + "/keep"), "k");
    // A link to a folder loses only the link.
    DeleteRecursive(At(folder.Child("link-to-outside")));
    EXPECT_FALSE(Exists(folder.Child("link-to-outside")));
    EXPECT_EQ(Slurp(outside + "/keep"), "k");
}

TEST_F(FileOperationsTest, DeletingContentsNeedsAFolder) {
    const std::string file = folder.WriteFile("f", "");
    for (const std::string& path : {file, folder.Child("missing")}) {
        EXPECT_THROW(DeleteContents(At(path)), DirectoryNotFoundError);
        EXPECT_THROW(DeleteRecursive(At(path)), DirectoryNotFoundError);
    }
    EXPECT_THROW(UnixPlatform::DeleteRecursive(FileLocation()), EmptyFileLocationError);
    // The forced forms take a missing entry as already done. They do not widen what may be
    // deleted: a plain file is still refused with DirectoryNotFoundError.
    EXPECT_NO_THROW(ForceDeleteRecursive(At(folder.Child("missing"))));
    EXPECT_NO_THROW(ForceDeleteContents(At(folder.Child("missing"))));
    EXPECT_THROW(ForceDeleteRecursive(At(file)), DirectoryNotFoundError);
}

TEST_F(FileOperationsTest, DeleteRecursiveRemovesNamesThatAreNotText) {
    const std::string tree = MakeDirectory("tree");
    // These bytes are not valid UTF-8. The folder below ends in a lone 0xC3 and has content, so
    // such a name must be usable for going into a folder as well as for removing an entry.
    folder.WriteFile("tree/bad\xff\xfename", "x");
    ::mkdir((tree + "/dir\xc3").c_str(), 0777);
    folder.WriteFile("tree/dir\xc3/inner", "y");
    DeleteRecursive(At(tree));
    EXPECT_FALSE(Exists(tree));
}

// The deletion walk opens each folder it enters without following a link: a folder swapped for a
// link at the last moment loses only the link, never what the link leads to.
TEST_F(FileOperationsTest, AFolderSwappedForALinkDuringTheDeletionWalkKeepsItsTarget) {
    const std::string outside = MakeDirectory("outside");
    folder.WriteFile("outside/keep", "k");
    const std::string tree = MakeDirectory("tree");
    MakeDirectory("tree/sub");
    folder.WriteFile("tree/sub/f", "x");
    const std::string sub = tree + "/sub";
    const std::string moved = folder.Child("moved");
    int swaps = 0;
    // The hook receives the folder that the walk is about to enter, which is the moment between
    // seeing a folder and opening it. It captures locals by reference, so it has to be cleared
    // before the test returns.
    UnixPlatform::SetDeletionDescentHookForTesting([&](const UnixPlatform::FileLocation& entering) {
        // The counter goes up only when the path is "sub", because || stops at the first true
        // operand. The first visit sees 0 and makes the swap; a later one would return here and
        // leave the counter at 2.
        if (Text(entering.PathRef()) != sub || swaps++ > 0) return;
        ASSERT_EQ(::rename(sub.c_str(), moved.c_str()), 0);
        Link(outside, sub);
    });
    // The error is caught here so that the hook is still cleared below and the remaining checks
    // still run.
    try {
        DeleteRecursive(At(tree));
    } catch (const FileIOError& error) {
        ADD_FAILURE() << error.what();
    }
    UnixPlatform::SetDeletionDescentHookForTesting(nullptr);
    // Exactly one swap proves that the hook was called for this folder. With 0 the test would have
    // shown only an ordinary deletion.
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(Slurp(outside + "/keep"), "k");
    EXPECT_FALSE(Exists(tree));
    // The real folder was moved out of the tree before it was entered, so its file must survive
    // too: the walk goes by what stands at the name when it opens it.
    EXPECT_EQ(Slurp(moved + "/f"), "x");
}

TEST_F(FileOperationsTest, ACopyKeepsTheSourcesPermissionsAndTimeInWholeSeconds) {
    // With no mask at all, a copy made with default permissions would be readable by everyone, so
    // the 0600 found below can only come from the source.
    const mode_t mask = ::umask(0);
    const std::string from = folder.WriteFile("secret", Pattern(70000));
    ASSERT_EQ(::chmod(from.c_str(), 0600), 0);
    // The fraction is as large as it can be, to tell cutting from rounding: 1234567890.999999 must
    // arrive as 1234567890 with 0 nanoseconds, not as 1234567891.
    const struct timeval times[2] = {{1000000000, 0}, {1234567890, 999999}};
    ASSERT_EQ(::utimes(from.c_str(), times), 0);
    CopyFile(At(from), At(folder.Child("copy")));
    ::umask(mask);
    EXPECT_EQ(Slurp(folder.Child("copy")), Pattern(70000));
    struct stat status {};
    ASSERT_EQ(::stat(folder.Child("copy").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(status.st_mtim.tv_nsec, 0);
}

TEST_F(FileOperationsTest, ForceCopyFileReplacesTheTargetButNeedsARegularSource) {
    const std::string from = folder.WriteFile("from", "new");
    const std::string to = folder.WriteFile("to", "old");
    ForceCopyFile(At(from), At(to));
    EXPECT_EQ(Slurp(to), "new");
    // A folder as the source is reported as a file not found. The target must not have been opened
    // for writing or removed by then, so its content is checked again.
    EXPECT_THROW(ForceCopyFile(At(MakeDirectory("dir")), At(to)), FileNotFoundError);
    EXPECT_EQ(Slurp(to), "new");
}

TEST_F(FileOperationsTest, CopyDirectoryContentsCopiesTheTreeAndSkipsLinksToFolders) {
    const std::string outside = MakeDirectory("outside");
    folder.WriteFile("outside/keep", "k");
    const std::string tree = MakeTree(folder, outside);
    ::unlink((tree + "/dangling").c_str());
    // Neither "copy" nor "copy/of" exists, so the call has to make the missing parents of the
    // target as well.
    const std::string copy = folder.Child("copy/of/tree");
    CopyDirectoryContents(At(tree), At(copy));
    EXPECT_EQ(Slurp(copy + "/f"), "1");
    EXPECT_EQ(Slurp(copy + "/.hidden"), "2");
    EXPECT_EQ(Slurp(copy + "/sub/deeper/g"), "3");
    // A link to a file is copied as the file's content; one to a folder is left out.
    EXPECT_TRUE(S_ISREG(ModeOf(copy + "/sub/link-to-file")));
    // What the link leads to is not copied either: nothing at all stands at this name in the copy.
    EXPECT_FALSE(Exists(copy + "/sub/outside"));
    EXPECT_THROW(CopyDirectoryContents(At(folder.Child("missing")), At(copy)),
                 DirectoryNotFoundError);
}

TEST_F(FileOperationsTest, AcrossFileSystemsAFolderTreeMovesAndOtherKindsCannot) {
    const OtherFileSystemFolder other;
    if (other.Path().empty() || DeviceOf(other.Path()) == DeviceOf(folder.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string tree = MakeDirectory("tree");
    ::mkdir((tree + "/sub").c_str(), 0777);
    folder.WriteFile("tree/sub/f", "content");
    // rename cannot take a folder to another file system, so the tree has to be built anew there
    // and the source removed afterwards.
    MoveFile(At(tree), At(other.Path() + "/tree"));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(Slurp(other.Path() + "/tree/sub/f"), "content");

    const std::string pipe = folder.Child("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    try {
        MoveFile(At(pipe), At(other.Path() + "/pipe"));
        FAIL() << "moved a named pipe across file systems";
    } catch (const FileMoveError& error) {
        // EXDEV is the system's answer to a rename across file systems. It reaches the caller
        // because there is no copying to fall back on for a pipe, and the pipe stays where it was.
        EXPECT_EQ(error.GetCode(), EXDEV);
    }
    EXPECT_TRUE(S_ISFIFO(ModeOf(pipe)));
    EXPECT_FALSE(Exists(other.Path() + "/pipe"));
}

std::string LinkText(const std::string& path) {
    char text[4096];
    // readlink does not end the text with a zero byte, so the string is built from the returned
    // length. A negative result, for instance on an entry that is not a link, gives a marker that
    // equals no target used here.
    const ssize_t size = ::readlink(path.c_str(), text, sizeof text);
    return size < 0 ? std::string("<not a link>")
                    : std::string(text, static_cast<std::size_t>(size));
}

// A tree with every kind a folder move must carry: private and read-only folders, a file with
// its own mode, links to a file, to a folder and to nothing.
std::string MakeMovableTree(const Testing::TemporaryFolder& folder) {
    const std::string tree = folder.Child("tree");
    ::mkdir(tree.c_str(), 0700);
    ::mkdir((tree + "/sub").c_str(), 0750);
    folder.WriteFile("tree/sub/f", "content");
    ::chmod((tree + "/sub/f").c_str(), 0640);
    ::mkdir((tree + "/sealed").c_str(), 0755);
    // The file is written while the folder still has mode 0755. Once it is 0555, a user other than
    // root can no longer create anything in it, and a move has to cope with the same order at the
    // target.
    folder.WriteFile("tree/sealed/inside", "kept");
    ::chmod((tree + "/sealed").c_str(), 0555);
    // These targets are relative, so the links lead to the matching entries of the moved tree. A
    // move that rewrote the text or copied what they lead to would change the tree.
    Link("sub/f", tree + "/link-to-file");
    Link("sub", tree + "/link-to-folder");
    Link("nowhere", tree + "/dangling");
    return tree;
}

TEST_F(FileOperationsTest, AcrossFileSystemsAFolderArrivesWholeWithItsLinksAndModes) {
    const OtherFileSystemFolder other;
    if (other.Path().empty() || DeviceOf(other.Path()) == DeviceOf(folder.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string tree = MakeMovableTree(folder);
    // The description is taken before the move, since the source is gone afterwards; the tree at
    // the target must give the same one. The mode of the top folder is compared separately.
    const std::string before = Testing::FolderTree(tree);
    const mode_t treeMode = ModeOf(tree) & 07777;
    const std::string to = other.Path() + "/tree";
    MoveFile(At(tree), At(to));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(Testing::FolderTree(to), before);
    EXPECT_EQ(ModeOf(to) & 07777, treeMode);
    // A link on its own moves as a link, too.
    const std::string link = folder.Child("link");
    // The target does not exist, so the move must carry the link's text without looking at what it
    // leads to.
    Link("some/where", link);
    MoveFile(At(link), At(other.Path() + "/link"));
    EXPECT_FALSE(Exists(link));
    EXPECT_EQ(LinkText(other.Path() + "/link"), "some/where");
    ::chmod((to + "/sealed").c_str(), 0755); // so that the clean-up can empty it
}

TEST_F(FileOperationsTest, AcrossFileSystemsAFolderThatCannotMoveWholeStaysWhereItWas) {
    const OtherFileSystemFolder other;
    if (other.Path().empty() || DeviceOf(other.Path()) == DeviceOf(folder.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string tree = MakeMovableTree(folder);
    // A named pipe has no content to copy: it cannot go to another file system.
    ASSERT_EQ(::mkfifo((tree + "/sub/pipe").c_str(), 0600), 0);
    const std::string before = Testing::FolderTree(tree);
    const std::string to = other.Path() + "/tree";
    try {
        MoveFile(At(tree), At(to));
        ADD_FAILURE() << "moved a folder holding a named pipe";
    } catch (const FileMoveError& error) {
        EXPECT_EQ(Text(error.GetFirstPath()), tree);
        EXPECT_EQ(Text(error.GetSecondPath()), to);
        // Which system error comes with the failure is left open; it only has to be a real one.
        // Any other exception type is reported by the handler below and does not end the test.
        EXPECT_NE(error.GetCode(), 0);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not the move error: " << error.what();
    }
    // Nothing may be lost or left half done: the source must give the same description as before,
    // and the part already copied must be gone from the target.
    EXPECT_EQ(Testing::FolderTree(tree), before);
    EXPECT_FALSE(Exists(to));
    ::chmod((tree + "/sealed").c_str(), 0755); // so that the clean-up can empty it
}

TEST_F(FileOperationsTest, AMoveAcrossFileSystemsKeepsAPrivateFilePrivate) {
    const OtherFileSystemFolder other;
    if (other.Path().empty() || DeviceOf(other.Path()) == DeviceOf(folder.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string from = folder.WriteFile("secret", "s");
    ASSERT_EQ(::chmod(from.c_str(), 0600), 0);
    MoveFile(At(from), At(other.Path() + "/secret"));
    // The permissions must come from the source file. A target with the usual default mode would
    // open the content to other users.
    EXPECT_EQ(ModeOf(other.Path() + "/secret") & 0777, 0600u);
}

// Links that another user (4242) planted in a folder everybody may write, leading into a folder
// of root's: "mid" on the way to a name, "end-*" at the name itself. Making them needs root.
class FileOperationsLinkTest : public FileOperationsTest {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running. From here on the process is
        // root, so the folders made below belong to root.
        if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root";
        MakeDirectory("victim");
        folder.WriteFile("victim/kept.txt", "kept\n");
        MakeDirectory("victim/tree");
        folder.WriteFile("victim/tree/inner.txt", "inner\n");
        MakeDirectory("world");
        // The mode given to mkdir was cut by the umask, so write permission for everybody has to
        // be set explicitly.
        ASSERT_EQ(::chmod(folder.Child("world").c_str(), 0777), 0);
        MakeDirectory("other");
        seed = folder.WriteFile("seed.txt", "seed\n");
        Planted(folder.Child("victim"), "world/mid");
        Planted(folder.Child("victim/kept.txt"), "world/end-file");
        Planted(folder.Child("victim/tree"), "world/end-dir");
        // Nothing exists at "victim/new", so a verb that created something through this link would
        // show up as a new entry in "victim".
        Planted(folder.Child("victim/new"), "world/end-new");
    }
    void Planted(const std::string& target, const std::string& name) {
        Link(target, folder.Child(name));
        // lchown changes the link itself, where chown would hand over root's file behind it. It
        // comes after Link, because a link belongs at first to the process that makes it.
        ASSERT_EQ(::lchown(folder.Child(name).c_str(), 4242, 4242), 0) << name;
    }
    FileLocation World(const std::string& name) const { return At(folder.Child("world/" + name)); }
    FileLocation Other(const std::string& name) const { return At(folder.Child("other/" + name)); }

    std::string seed;
};

TEST_F(FileOperationsLinkTest, EveryVerbRefusesAnotherUsersLinkOnTheWayAndNamesIt) {
    // "what" labels the trace, "verb" is the call to make, and "named" is the link in "world" that
    // the error has to name.
    struct Case {
        const char* what;
        std::function<void()> verb;
        const char* named;
    };
    // Verbs with two locations appear once for each side, because the link may stand on the way to
    // the source or to the target. The sources behind "mid" really exist, so a verb that followed
    // the link would succeed and be noticed.
    const Case cases[] = {
        {"CreateFile", [&] { UnixPlatform::CreateFile(World("mid/new"), {}); }, "mid"},
        {"CreateFifo", [&] { UnixPlatform::CreateFifo(World("mid/new"), {}); }, "mid"},
        {"CreateDirectory", [&] { UnixPlatform::CreateDirectory(World("mid/new"), {}); }, "mid"},
        {"ForceDirectoryExistence",
         [&] { UnixPlatform::ForceDirectoryExistence(World("mid/new"), {}); }, "mid"},
        {"CreateDirectoryTree", [&] { UnixPlatform::CreateDirectoryTree(World("mid/new/x")); },
         "mid"},
        {"DeleteFile", [&] { UnixPlatform::DeleteFile(World("mid/kept.txt")); }, "mid"},
        {"DeleteContents", [&] { UnixPlatform::DeleteContents(World("mid/tree")); }, "mid"},
        {"DeleteRecursive", [&] { UnixPlatform::DeleteRecursive(World("mid/tree")); }, "mid"},
        {"ForceNonexistence", [&] { UnixPlatform::ForceNonexistence(World("mid/kept.txt")); },
         "mid"},
        {"CopyFile from", [&] { UnixPlatform::CopyFile(World("mid/kept.txt"), Other("copy")); },
         "mid"},
        {"CopyFile to", [&] { UnixPlatform::CopyFile(At(seed), World("mid/new")); }, "mid"},
        {"MoveFile from", [&] { UnixPlatform::MoveFile(World("mid/kept.txt"), Other("moved")); },
         "mid"},
        {"MoveFile to", [&] { UnixPlatform::MoveFile(At(seed), World("mid/new")); }, "mid"},
        {"ForceMoveFile", [&] { UnixPlatform::ForceMoveFile(At(seed), World("mid/kept.txt")); },
         "mid"},
        // At the name, where the verb would read or make a folder through the link.
        {"CreateDirectoryTree at", [&] { UnixPlatform::CreateDirectoryTree(World("end-new")); },
         "end-new"},
        {"ForceDirectoryExistence at",
         [&] { UnixPlatform::ForceDirectoryExistence(World("end-dir"), {}); }, "end-dir"},
        {"CopyFile from at", [&] { UnixPlatform::CopyFile(World("end-file"), Other("copy")); },
         "end-file"},
    };
    const std::string victim = Testing::FolderTree(folder.Child("victim"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.verb();
            ADD_FAILURE() << "went through the link";
        } catch (const SymbolicLinkInTheWay& error) {
            // The message must name the link itself, not the full path asked for: for
            // "world/mid/new" it has to contain on "…/world/mid", with the closing quote directly
            // after the name.
            EXPECT_NE(Text(error.uwhat()).find(" on \"" + folder.Child("world/") + c.named + "\""),
                      std::string::npos)
                << Text(error.uwhat());
        }
        // The state is compared after each verb, so damage is reported under the label of the verb
        // that did it. "other" must stay empty and the seed must still be there, since some cases
        // would move it away.
        EXPECT_EQ(Testing::FolderTree(folder.Child("victim")), victim);
        EXPECT_EQ(Testing::FolderTree(folder.Child("other")), "");
        EXPECT_EQ(Slurp(seed), "seed\n");
    }
}

// A move across file systems makes its links anew: each keeps the owner and group of the link
// it stands for, so that a user's link never arrives as root's (which the walks would trust).
TEST_F(FileOperationsLinkTest, AcrossFileSystemsAMovedLinkKeepsItsOwner) {
    const OtherFileSystemFolder other;
    if (other.Path().empty() || DeviceOf(other.Path()) == DeviceOf(folder.Path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    MakeDirectory("world/tree");
    Planted(folder.Child("victim"), "world/tree/inner");
    // The group differs from the owner here, so a move that used one number for both, or kept only
    // the owner, fails the check.
    ASSERT_EQ(::lchown(folder.Child("world/tree/inner").c_str(), 4242, 4343), 0);
    struct Case {
        const char* name; // in "world", moved to the same name on the other file system
        const char* link; // the moved link, there
        gid_t group;
    };
    // The two cases take different ways through the move: "mid" is itself the link that is moved,
    // while "tree/inner" is met inside a folder that is moved as a whole.
    for (const Case& c : {Case{"mid", "mid", 4242}, Case{"tree", "tree/inner", 4343}}) {
        SCOPED_TRACE(c.name);
        UnixPlatform::MoveFile(World(c.name), At(other.Path() + "/" + c.name));
        struct stat status {};
        // lstat reads the moved link itself. stat would follow it and report the owner of root's
        // folder.
        ASSERT_EQ(::lstat((other.Path() + "/" + c.link).c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
        EXPECT_EQ(status.st_uid, 4242u);
        EXPECT_EQ(status.st_gid, c.group);
        EXPECT_FALSE(Exists(folder.Child(std::string("world/") + c.name)));
    }
    // Walking through the moved link is refused as before the move.
    EXPECT_THROW(UnixPlatform::CreateDirectory(At(other.Path() + "/mid/made"), {}),
                 SymbolicLinkInTheWay);
    // Had the link been followed, the new folder would stand in "victim", where the link leads.
    EXPECT_FALSE(Exists(folder.Child("victim/made")));
}

} // namespace
