// The writing path's opens against what someone else may have put at the name: a file that
// shares its content with another name, a FIFO, a link; emptying in place only a regular file
// with one name, replacing everything else, and never waiting on a FIFO.
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixFolderDescriptors.h"
#include "foundation/io/fileio/UnixOwnFolder.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/OpenWatch.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace FileTest;

struct stat EntryStatus(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// The two ways to empty-or-create a file: by location, and by name below an open folder.
struct AsNewOpen {
    const char* name;
    std::function<void(UnixPlatform::FileWritingPath&, const Testing::TemporaryFolder&,
                       const std::string&)>
        open;
};

const AsNewOpen asNewOpens[] = {
    {"by location", [](UnixPlatform::FileWritingPath& file, const Testing::TemporaryFolder& folder,
                       const std::string& name) { file.OpenNewOrAsNew(At(folder.Child(name))); }},
    {"below a folder",
     [](UnixPlatform::FileWritingPath& file, const Testing::TemporaryFolder& folder,
        const std::string& name) {
         const UnixPlatform::OwnedDescriptor opened(
             ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
         ASSERT_TRUE(opened.IsOpen());
         file.OpenNewOrAsNewAt(opened.Get(), name.c_str(), At(folder.Child(name)));
     }},
};

class FileWritingPathTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;

    // Writes `text` through the file opened as new at `name`.
    void WriteAsNew(const AsNewOpen& how, const std::string& name, const std::string& text) {
        UnixPlatform::FileWritingPath file;
        how.open(file, folder, name);
        ASSERT_TRUE(file.IsOpen());
        UnixPlatform::FileWriter(file, 0) << ConstData(text.data(), text.size());
        file.Close();
    }
};

TEST_F(FileWritingPathTest, AFileWithOneNameIsEmptiedInPlaceKeepingItsModeAndInode) {
    for (const AsNewOpen& how : asNewOpens) {
        SCOPED_TRACE(how.name);
        const std::string path = folder.WriteFile("own", "old content");
        ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
        const ino_t before = EntryStatus(path).st_ino;
        WriteAsNew(how, "own", "new");
        EXPECT_EQ(Slurp(path), "new");
        EXPECT_EQ(EntryStatus(path).st_ino, before);
        EXPECT_EQ(EntryStatus(path).st_mode & 07777, 0604u);
    }
}

TEST_F(FileWritingPathTest, AFileWithAnotherNameIsReplacedAndTheOtherNameKeepsItsContent) {
    for (const AsNewOpen& how : asNewOpens) {
        SCOPED_TRACE(how.name);
        const std::string other = folder.WriteFile("other", "somebody else's");
        ASSERT_EQ(::link(other.c_str(), folder.Child("entry").c_str()), 0);
        WriteAsNew(how, "entry", "archive text");
        EXPECT_EQ(Slurp(other), "somebody else's");
        EXPECT_EQ(Slurp(folder.Child("entry")), "archive text");
        EXPECT_EQ(EntryStatus(other).st_nlink, 1u);
        EXPECT_EQ(EntryStatus(folder.Child("entry")).st_nlink, 1u);
        ::unlink(other.c_str());
        ::unlink(folder.Child("entry").c_str());
    }
}

TEST_F(FileWritingPathTest, AFifoIsReplacedByARegularFileAndNeverWaitedOn) {
    for (const AsNewOpen& how : asNewOpens) {
        SCOPED_TRACE(how.name);
        const std::string fifo = folder.Child("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // More than a pipe holds: written into the FIFO it would wait for a reader for good.
        WriteAsNew(how, "fifo", std::string(200000, 'x'));
        EXPECT_TRUE(S_ISREG(EntryStatus(fifo).st_mode));
        EXPECT_EQ(Slurp(fifo).size(), 200000u);
        ::unlink(fifo.c_str());
    }
}

TEST_F(FileWritingPathTest, NoReplacementIsLeftBesideTheName) {
    ASSERT_EQ(::mkfifo(folder.Child("fifo").c_str(), 0600), 0);
    WriteAsNew(asNewOpens[0], "fifo", "x");
    const UnixPlatform::OwnedDescriptor opened(
        ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(UnixPlatform::FolderEntryNames(opened.Get(), At(folder.Path())),
              std::vector<std::string>{"fifo"});
}

TEST_F(FileWritingPathTest, AFolderOrALinkAtTheNameIsRefusedAndLeftAlone) {
    ASSERT_EQ(::mkdir(folder.Child("folder").c_str(), 0700), 0);
    const std::string victim = folder.WriteFile("victim", "keep");
    Link(victim, folder.Child("planted"));
    UnixPlatform::FileWritingPath file;
    EXPECT_THROW(asNewOpens[0].open(file, folder, "folder"), FileIOError);
    EXPECT_THROW(asNewOpens[1].open(file, folder, "folder"), FileIOError);
    EXPECT_THROW(asNewOpens[1].open(file, folder, "planted"), SymbolicLinkInTheWay);
    EXPECT_EQ(Slurp(victim), "keep");
    EXPECT_TRUE(S_ISDIR(EntryStatus(folder.Child("folder")).st_mode));
}

TEST_F(FileWritingPathTest, ADeviceIsNeitherWrittenNorReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a device node";
    // The null device, under another name.
    const std::string device = folder.Child("device");
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    for (const AsNewOpen& how : asNewOpens) {
        SCOPED_TRACE(how.name);
        UnixPlatform::FileWritingPath file;
        EXPECT_THROW(how.open(file, folder, "device"), FileIOError);
        EXPECT_TRUE(S_ISCHR(EntryStatus(device).st_mode));
    }
}

// What a name leads to is looked at before anything opens it for writing, by each of the file
// layer's writing opens: a named pipe or a device node (made with /dev/null's numbers, a stand-in
// for one whose open acts by itself: a watchdog that arms, a serial line that raises its control
// lines), directly or through a link, is never opened. A device stays; a pipe is left alone or,
// by the opens that replace what is no file of its own, replaced; a regular file is still written.
TEST_F(FileWritingPathTest, APipeOrDeviceIsNeverOpenedForWriting) {
    using UnixPlatform::FileWritingPath;
    // The open descriptor, or -1 when refused.
    using Open = std::function<int(FileWritingPath&, int folder, const std::string& name,
                                   const std::string& path)>;
    const auto byPath = [](void (FileWritingPath::*open)(const UnixPlatform::FileLocation&)) {
        return Open(
            [open](FileWritingPath& file, int, const std::string&, const std::string& path) {
                (file.*open)(At(path));
                return file.Descriptor();
            });
    };
    const auto below =
        [](void (FileWritingPath::*open)(int, const char*, const UnixPlatform::FileLocation&)) {
            return Open([open](FileWritingPath& file, int folder, const std::string& name,
                               const std::string& path) {
                (file.*open)(folder, name.c_str(), At(path));
                return file.Descriptor();
            });
        };
    const auto stream = [](UnixPlatform::PathOpen how) {
        return Open([how](FileWritingPath&, int, const std::string&, const std::string& path) {
            return UnixPlatform::OpenPath(path, how);
        });
    };
    struct Opener {
        const char* what;
        Open open;
        // Whether the descriptor given is blocking again.
        bool blocking = true;
    };
    const Opener openers[] = {
        {"existing", byPath(&FileWritingPath::OpenExisting)},
        {"existing or new", byPath(&FileWritingPath::OpenExistingOrNew)},
        {"new or as new", byPath(&FileWritingPath::OpenNewOrAsNew)},
        {"existing below a folder", below(&FileWritingPath::OpenExistingAt)},
        {"existing or new below a folder", below(&FileWritingPath::OpenExistingOrNewAt)},
        {"new or as new below a folder", below(&FileWritingPath::OpenNewOrAsNewAt)},
        {"appending by path", stream(UnixPlatform::PathOpen::Appending)},
        {"as new by path", stream(UnixPlatform::PathOpen::AsNew)},
        {"the walked entry",
         [](FileWritingPath&, int, const std::string&, const std::string& path) {
             return UnixPlatform::OpenWalkedEntry(At(path), UnixPlatform::LastLink::Kept,
                                                  O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK, 0600)
                 .Release();
         }},
        {"looked at below a folder",
         [](FileWritingPath&, int folder, const std::string& name, const std::string&) {
             struct stat status {};
             return UnixPlatform::OpenLookedAt(folder, name.c_str(), O_RDWR | O_CREAT, 0600,
                                               status);
         },
         false},
    };
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.what);
        // Each opener its own pipe and node: one that replaces a pipe takes its name.
        const Testing::TemporaryFolder place;
        const std::string pipe = place.Child("pipe");
        const std::string node = place.Child("node");
        if (const std::string made = Testing::MakePipeAndNode(pipe, node); !made.empty())
            GTEST_SKIP() << made;
        Link(pipe, place.Child("link-to-pipe"));
        Link(node, place.Child("link-to-node"));
        const UnixPlatform::OwnedDescriptor opened(
            ::open(place.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(opened.IsOpen());
        Testing::OpenWatch watch({pipe, node});
        if (!watch.Unusable().empty()) GTEST_SKIP() << watch.Unusable();
        for (const char* name : {"node", "link-to-node", "pipe", "link-to-pipe"}) {
            SCOPED_TRACE(name);
            FileWritingPath file;
            int descriptor = -1;
            try {
                descriptor = opener.open(file, opened.Get(), name, place.Child(name));
            } catch (const FileIOError&) {
            }
            // What a replacing open gives is the new file made beside the pipe's name.
            struct stat status {};
            if (descriptor != -1) {
                EXPECT_EQ(::fstat(descriptor, &status), 0);
                EXPECT_TRUE(S_ISREG(status.st_mode));
                if (descriptor != file.Descriptor()) ::close(descriptor);
            }
        }
        EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
        EXPECT_TRUE(S_ISCHR(EntryStatus(node).st_mode));
        // A regular file is opened as before, blocking, to be written.
        place.WriteFile("file", "abc");
        FileWritingPath path;
        const int descriptor = opener.open(path, opened.Get(), "file", place.Child("file"));
        ASSERT_NE(descriptor, -1);
        EXPECT_EQ(::fcntl(descriptor, F_GETFL) & O_PATH, 0);
        EXPECT_EQ((::fcntl(descriptor, F_GETFL) & O_NONBLOCK) == 0, opener.blocking);
        EXPECT_EQ(::pwrite(descriptor, "x", 1, 0), 1);
        if (descriptor != path.Descriptor()) ::close(descriptor);
        // (An appending open writes at the end, wherever pwrite is asked to.)
        EXPECT_NE(Slurp(place.Child("file")).find('x'), std::string::npos);
    }
}

TEST_F(FileWritingPathTest, OpensThatKeepTheContentRefuseWhatIsNoRegularFile) {
    const std::string fifo = folder.Child("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    using Open = void (UnixPlatform::FileWritingPath::*)(const UnixPlatform::FileLocation&);
    const Open opens[] = {&UnixPlatform::FileWritingPath::OpenExisting,
                          &UnixPlatform::FileWritingPath::OpenExistingOrNew};
    for (const Open open : opens) {
        UnixPlatform::FileWritingPath file;
        EXPECT_THROW((file.*open)(At(fifo)), FileIOError);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_TRUE(S_ISFIFO(EntryStatus(fifo).st_mode));
}

// A user's hard link to a file of root's, put where root appends or writes in place: every open
// that keeps the content refuses it, so root's file and both names stay as they were.
TEST_F(FileWritingPathTest, OpensThatWriteInPlaceRefuseAFileWithOtherNames) {
    const std::string victim = folder.WriteFile("victim", "root's own");
    const std::string entry = folder.Child("entry");
    ASSERT_EQ(::link(victim.c_str(), entry.c_str()), 0);
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"existing", [&] { UnixPlatform::FileWritingPath().OpenExisting(At(entry)); }},
        {"existing or new", [&] { UnixPlatform::FileWritingPath().OpenExistingOrNew(At(entry)); }},
        {"appending by path",
         [&] {
             const int descriptor =
                 UnixPlatform::OpenPath(entry, UnixPlatform::PathOpen::Appending);
             const int error = errno;
             if (descriptor != -1) {
                 EXPECT_EQ(::write(descriptor, "x", 1), 1);
                 ::close(descriptor);
             }
             if (descriptor == -1 && error == EMLINK) throw FileWithOtherNames(At(entry), error);
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_THROW(each.open(), FileWithOtherNames);
        EXPECT_EQ(Slurp(victim), "root's own");
        EXPECT_EQ(EntryStatus(entry).st_nlink, 2u);
    }
    // Reading through either name stays possible.
    const int read = UnixPlatform::OpenPath(entry, UnixPlatform::PathOpen::Reading);
    EXPECT_NE(read, -1);
    if (read != -1) ::close(read);
    UnixPlatform::FileWritingPath reading;
    EXPECT_NO_THROW(reading.FileReadingPath::OpenExisting(At(entry), false));
}

// A second process keeps swapping a hard link to a file of root's in and out at the name while
// root empties or appends to the file there again and again: root's file is never emptied nor
// written, whichever moment the swap lands in.
TEST_F(FileWritingPathTest, AHardLinkSwappedInAndOutNeverHasRootWriteIntoItsFile) {
    const std::string victim = folder.WriteFile("victim", "root's own");
    const std::string entry = folder.Child("entry");
    const pid_t swapper = ::fork();
    ASSERT_NE(swapper, -1);
    if (swapper == 0) {
        const std::string beside = folder.Child("beside");
        for (;;) {
            ::unlink(beside.c_str());
            if (::link(victim.c_str(), beside.c_str()) == 0)
                ::rename(beside.c_str(), entry.c_str());
            if (::symlink("elsewhere", beside.c_str()) == 0)
                ::rename(beside.c_str(), entry.c_str());
        }
    }
    // Ended with the test, also when an unforeseen error ends it early.
    struct Killed {
        pid_t pid;
        ~Killed() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } killed{swapper};
    for (int round = 0; round < 2000; ++round) {
        UnixPlatform::FileWritingPath file;
        try {
            if (round % 2 == 0)
                file.OpenNewOrAsNew(At(entry));
            else
                file.OpenExistingOrNew(At(entry));
            UnixPlatform::FileWriter(file, file.Length()) << ConstData("x", 1);
        } catch (const FileIOError&) {
        }
    }
    EXPECT_EQ(Slurp(victim), "root's own");
}

// In a folder of the program's own one open decides: a regular file of one name opens to be
// written (a missing one is made when asked); a link, a folder, a pipe (never waited on) or a
// file with another name is refused and left as it was.
TEST_F(FileWritingPathTest, AnEntryOfTheProgramsOwnFolderOpensOnlyAsARegularFileOfOneName) {
    const std::string own = folder.Child("own");
    ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
    UnixPlatform::OwnFolder held;
    ASSERT_TRUE(held.Take(At(own)));
    folder.WriteFile("own/Content1.txt", "content");
    const std::string victim = folder.WriteFile("own/victim", "root's own");
    ASSERT_EQ(::link(victim.c_str(), (own + "/other-name").c_str()), 0);
    ASSERT_EQ(::mkfifo((own + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((own + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("Content1.txt", (own + "/link").c_str()), 0);
    struct Case {
        const char* name;
        bool create;
        const char* thrown;
    };
    const Case cases[] = {
        {"Content1.txt", false, ""},
        {"Content1.txt", true, ""},
        {"missing", false, "FileIOError"},
        {"made", true, ""},
        {"other-name", true, "FileWithOtherNames"},
        {"pipe", true, "FileIOError"},
        {"sub", true, "FileIOError"},
        {"link", true, "SymbolicLinkInTheWay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.create ? " or made" : ""));
        const std::string path = own + "/" + c.name;
        UnixPlatform::FileWritingPath file;
        std::string thrown;
        try {
            file.OpenInOwnFolder(held, c.name, At(path), c.create);
        } catch (const SymbolicLinkInTheWay&) {
            thrown = "SymbolicLinkInTheWay";
        } catch (const FileWithOtherNames&) {
            thrown = "FileWithOtherNames";
        } catch (const FileIOError&) {
            thrown = "FileIOError";
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(file.IsOpen(), thrown.empty());
        if (!thrown.empty()) continue;
        EXPECT_TRUE(S_ISREG(file.OpenedStatus().st_mode));
        EXPECT_EQ(::pwrite(file.Descriptor(), "C", 1, 0), 1);
        file.Close();
        EXPECT_EQ(Slurp(path)[0], 'C');
    }
    EXPECT_EQ(Slurp(victim), "root's own");
    EXPECT_EQ(EntryStatus(victim).st_nlink, 2u);
    EXPECT_TRUE(S_ISFIFO(EntryStatus(own + "/pipe").st_mode));
    EXPECT_TRUE(S_ISLNK(EntryStatus(own + "/link").st_mode));
    EXPECT_TRUE(S_ISDIR(EntryStatus(own + "/sub").st_mode));
}

// A new file of the program's own folder is made by the open itself, empty, to be written at
// once; whatever stands at the name (a file, a link, even a dangling one, a folder, a pipe) is
// refused as existing and left as it was.
TEST_F(FileWritingPathTest, ANewFileOfTheProgramsOwnFolderIsMadeByTheOpenOrRefused) {
    const std::string own = folder.Child("own");
    ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
    UnixPlatform::OwnFolder held;
    ASSERT_TRUE(held.Take(At(own)));
    const std::string existing = folder.WriteFile("own/existing", "kept");
    ASSERT_EQ(::mkfifo((own + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((own + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("existing", (own + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (own + "/dangling").c_str()), 0);
    for (const char* name : {"existing", "pipe", "sub", "link", "dangling"}) {
        SCOPED_TRACE(name);
        UnixPlatform::FileWritingPath file;
        EXPECT_THROW(file.OpenNewInOwnFolder(held, name, At(own + "/" + name)), FileExistsError);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(Slurp(existing), "kept");
    EXPECT_TRUE(S_ISLNK(EntryStatus(own + "/dangling").st_mode));
    struct stat missing {};
    EXPECT_NE(::lstat((own + "/missing").c_str(), &missing), 0);

    UnixPlatform::FileWritingPath file;
    file.OpenNewInOwnFolder(held, "made", At(own + "/made"));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(S_ISREG(file.OpenedStatus().st_mode));
    EXPECT_EQ(file.OpenedStatus().st_size, 0);
    EXPECT_EQ(::pwrite(file.Descriptor(), "new", 3, 0), 3);
    file.Close();
    EXPECT_EQ(Slurp(own + "/made"), "new");
}

} // namespace
