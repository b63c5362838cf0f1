// Reading and writing paths: opening (and the errors of a failed open), the refused files and
// kinds of file, the stream open, closing, sizing, close-on-exec, exclusive creation, and the
// file writer.
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFileReader.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixOwnFolder.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/KernelFiles.h"
#include "testing/OpenWatch.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using namespace FileTest;

class FileReadingPathTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;
};

TEST_F(FileReadingPathTest, OpensAnExistingFileAndSizesIt) {
    const std::string path = folder.WriteFile("f", Pattern(5000));
    FileReadingPath file(At(path), false);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(Text(file.Location().PathRef()), path);
    EXPECT_EQ(file.Length(), 5000u);
}

TEST_F(FileReadingPathTest, FailedOpensThrowTheMappedErrorAndNameTheFile) {
    folder.WriteFile("plain", "x");
    const std::string missing = folder.Child("missing");
    UnixPlatform::FileReadingPath file;
    try {
        file.OpenExisting(At(missing), false);
        FAIL() << "opened a missing file";
    } catch (const FileNotFoundError& error) {
        EXPECT_EQ(error.GetCode(), ENOENT);
        EXPECT_EQ(Text(error.GetFirstPath()), missing);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Text(file.Location().PathRef()), missing);
    EXPECT_THROW(FileReadingPath(At(folder.Child("plain/below")), false), DirectoryNotFoundError);
}

TEST_F(FileReadingPathTest, AnUnreadableFileIsAPermissionError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = folder.WriteFile("secret", "x");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_THROW(FileReadingPath(At(path), false), FilePermissionError);
}

TEST_F(FileReadingPathTest, TheKernelMessageFileIsNeverReadByAnyPath) {
    // Reading it would take the kernel's messages away from the system logger; another path to
    // it is found out on the opened descriptor, which is closed again unread.
    struct stat status {};
    if (::stat("/proc/kmsg", &status) != 0) GTEST_SKIP() << "no /proc/kmsg here";
    Link("/proc/kmsg", folder.Child("link"));
    Link(folder.Child("link"), folder.Child("link-to-link"));
    for (const std::string& path :
         {std::string("/proc/kmsg"), std::string("/proc//kmsg"), std::string("/proc/./kmsg"),
          std::string("/proc/../proc/kmsg"), folder.Child("link"), folder.Child("link-to-link")}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(UnixPlatform::DoNotReadFile(At(path)));
        try {
            FileReadingPath file(At(path), false);
            ADD_FAILURE() << "opened";
        } catch (const FileIOError& error) {
            EXPECT_EQ(typeid(error), typeid(FileIOError));
            EXPECT_EQ(error.GetCode(), 0);
        }
    }
    EXPECT_FALSE(UnixPlatform::DoNotReadFile(At(folder.WriteFile("kmsg", "x"))));
    EXPECT_FALSE(UnixPlatform::DoNotReadFile(At(folder.Child("missing"))));
}

// Opens named pipes for writing while a test waits, so that a reader that would wait for a writer
// is freed and the test fails instead of hanging: whether it had to is `Freed()`.
class PipeWaitBreaker {
public:
    explicit PipeWaitBreaker(std::vector<std::string> pipes)
        : pipes_(std::move(pipes)), thread_([this] { Run(); }) {}
    ~PipeWaitBreaker() {
        done_ = true;
        thread_.join();
    }
    bool Freed() const { return freed_; }

private:
    void Run() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done_) {
            // Succeeds only while a reader waits in its open.
            for (const std::string& pipe : pipes_) {
                const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer == -1) continue;
                freed_ = true;
                ::close(writer);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::vector<std::string> pipes_;
    std::atomic<bool> done_{false};
    std::atomic<bool> freed_{false};
    std::thread thread_;
};

// Only a regular file is a file to read. Another kind at the name (a named pipe, which would make
// the open wait for a writer for good, a device, a socket, a folder), reached directly or through
// a link, is refused at once on the open descriptor, as an input/output error of its own.
TEST_F(FileReadingPathTest, OnlyARegularFileIsOpenedAndNoOpenWaits) {
    const std::string pipe = folder.Child("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Link(pipe, folder.Child("link-to-pipe"));
    const std::string socket = folder.Child("socket");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_NE(listener, -1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::mkdir(folder.Child("folder").c_str(), 0700);
    struct Case {
        std::string path;
        int code;
        const std::type_info& type;
    };
    const Case refused[] = {
        {pipe, ENXIO, typeid(NotARegularFile)},
        {folder.Child("link-to-pipe"), ENXIO, typeid(NotARegularFile)},
        {"/dev/null", ENXIO, typeid(NotARegularFile)},
        {"/dev/zero", ENXIO, typeid(NotARegularFile)},
        {folder.Child("folder"), EISDIR, typeid(NotARegularFile)},
        {socket, ENXIO, typeid(NotARegularFile)},
    };
    PipeWaitBreaker breaker({pipe});
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        try {
            FileReadingPath file(At(c.path), false);
            ADD_FAILURE() << "opened";
        } catch (const FileIOError& error) {
            EXPECT_EQ(typeid(error), c.type);
            EXPECT_EQ(error.GetCode(), c.code);
        }
        EXPECT_FALSE(breaker.Freed()) << "the open waited for a writer";
    }
    ::close(listener);

    // A regular file reads as it always did: the descriptor does not stay non-blocking.
    const FileReadingPath regular(At(folder.WriteFile("f", "abc")), false);
    EXPECT_EQ(::fcntl(regular.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(regular.Length(), 3u);
}

// What a name leads to is looked at before anything opens it, by each of the file layer's opens
// for reading: a named pipe or a device node (made with /dev/null's numbers, a stand-in for one
// whose open acts by itself), directly or through a link, is refused without ever being opened;
// a link to a regular file reads as before where the open follows links.
TEST_F(FileReadingPathTest, APipeOrDeviceIsRefusedWithoutBeingOpened) {
    const std::string pipe = folder.Child("pipe");
    const std::string node = folder.Child("node");
    if (const std::string made = Testing::MakePipeAndNode(pipe, node); !made.empty())
        GTEST_SKIP() << made;
    Link(pipe, folder.Child("link-to-pipe"));
    Link(node, folder.Child("link-to-node"));
    Link(folder.WriteFile("f", "abc"), folder.Child("link-to-file"));
    Testing::OpenWatch watch({pipe, node});
    if (!watch.Unusable().empty()) GTEST_SKIP() << watch.Unusable();
    struct Opener {
        const char* what;
        // The open descriptor, or -1 when refused.
        std::function<int(const std::string&)> open;
        bool followsLinks;
    };
    FileReadingPath kept;
    const Opener openers[] = {
        {"the reading path",
         [&](const std::string& path) {
             try {
                 kept.Close();
                 kept.OpenExisting(At(path), false);
                 return kept.Descriptor();
             } catch (const NotARegularFile& error) {
                 EXPECT_EQ(error.GetCode(), ENXIO);
                 return -1;
             }
         },
         true},
        {"the stream helpers' reading open",
         [](const std::string& path) {
             return UnixPlatform::OpenPath(path, UnixPlatform::PathOpen::Reading);
         },
         true},
        {"the walked regular file",
         [](const std::string& path) {
             struct stat status {};
             try {
                 return UnixPlatform::OpenWalkedRegularFile(
                            At(path), UnixPlatform::LastLink::Followed, status)
                     .Release();
             } catch (const FileIOError& error) {
                 EXPECT_EQ(error.GetCode(), EINVAL);
                 return -1;
             }
         },
         true},
        {"the entry of a folder, never through a link",
         [](const std::string& path) {
             struct stat status {};
             return UnixPlatform::OpenRegularToReadAt(AT_FDCWD, path.c_str(), false, status);
         },
         false},
    };
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.what);
        for (const char* name : {"pipe", "node", "link-to-pipe", "link-to-node"}) {
            SCOPED_TRACE(name);
            const int descriptor = opener.open(folder.Child(name));
            EXPECT_EQ(descriptor, -1);
            if (descriptor != -1 && descriptor != kept.Descriptor()) ::close(descriptor);
        }
        EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
        const int linked = opener.open(folder.Child("link-to-file"));
        if (!opener.followsLinks) {
            EXPECT_EQ(linked, -1);
            continue;
        }
        ASSERT_NE(linked, -1);
        char bytes[8] = {};
        EXPECT_EQ(::pread(linked, bytes, sizeof bytes, 0), 3);
        EXPECT_EQ(::fcntl(linked, F_GETFL) & O_PATH, 0);
        if (linked != kept.Descriptor()) ::close(linked);
    }
}

// A file of the kernel's generated file systems stays non-blocking: one whose read would wait for
// the kernel (trace_pipe) fails as a read error instead.
TEST_F(FileReadingPathTest, AKernelFileIsReadWithoutWaiting) {
    const FileReadingPath kernel(At("/proc/self/status"), false);
    EXPECT_NE(::fcntl(kernel.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
    for (const char* path :
         {"/sys/kernel/tracing/trace_pipe", "/sys/kernel/debug/tracing/trace_pipe"}) {
        struct stat status {};
        if (::stat(path, &status) != 0) continue;
        SCOPED_TRACE(path);
        const FileReadingPath file(At(path), false);
        UnixPlatform::FileReader reader;
        reader.Start(file, 0);
        std::uint8_t bytes[64];
        Buffer window(Data(bytes, bytes + sizeof bytes));
        EXPECT_THROW(reader >> window, FileIOError);
        return;
    }
}

// The stream open is for what the person running a program names as its input: any kind of file,
// a named pipe waited for as a shell waits for it. The kernel's message file stays refused.
TEST_F(FileReadingPathTest, TheStreamOpenReadsEveryKindButTheKernelMessageFile) {
    const std::string pipe = folder.Child("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::thread writer([&] { folder.WriteFile("pipe", "piped"); });
    {
        FileReadingPath file;
        file.OpenStream(At(pipe));
        char bytes[16] = {};
        EXPECT_EQ(::read(file.Descriptor(), bytes, sizeof bytes), 5);
        EXPECT_EQ(std::string(bytes), "piped");
    }
    writer.join();
    FileReadingPath device;
    device.OpenStream(At("/dev/null"));
    EXPECT_TRUE(device.IsOpen());
    struct stat status {};
    if (::stat("/proc/kmsg", &status) == 0) {
        FileReadingPath kernel;
        try {
            kernel.OpenStream(At("/proc/kmsg"));
            ADD_FAILURE() << "opened";
        } catch (const FileIOError& error) {
            EXPECT_EQ(error.GetCode(), 0);
        }
    }
}

// Where a container masks the kernel message file by mounting /dev/null over it, /dev/null is
// still a device to read as a stream: the refusal is of the kernel's message file, not of
// whatever stands at its name. The check runs in a copy of this test program started in a private
// mount namespace with that mask in place (InsideAMaskedKernelMessageFile below).
TEST_F(FileReadingPathTest, DevNullMaskingTheKernelMessageFileIsStillReadable) {
    RunTestsInPrivateMounts(
        [] { return ::mount("/dev/null", "/proc/kmsg", nullptr, MS_BIND, nullptr) == 0; },
        "ZEL_TEST_KMSG_MASKED", "1", "*InsideAMaskedKernelMessageFile");
}

TEST(FileReadingPathMasked, InsideAMaskedKernelMessageFile) {
    if (!std::getenv("ZEL_TEST_KMSG_MASKED"))
        GTEST_SKIP() << "run by DevNullMaskingTheKernelMessageFileIsStillReadable";
    EXPECT_FALSE(UnixPlatform::DoNotReadFile(At("/dev/null")));
    FileReadingPath device;
    EXPECT_NO_THROW(device.OpenStream(At("/dev/null")));
    // The kernel's file keeps its refusal by name.
    EXPECT_TRUE(UnixPlatform::DoNotReadFile(At("/proc/kmsg")));
}

// Whether a program started now finds `descriptor` open: the shell looks at its own table.
bool InheritedByAProgram(int descriptor) {
    const std::string command =
        "/bin/sh -c 'test -e /proc/$$/fd/" + std::to_string(descriptor) + " && echo open'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return true;
    char answer[16] = {};
    const bool open = std::fgets(answer, sizeof answer, pipe) != nullptr;
    ::pclose(pipe);
    return open;
}

TEST_F(FileReadingPathTest, NoDescriptorIsInheritedByPrograms) {
    const std::string path = folder.WriteFile("f", "x");
    // The check itself: a descriptor without close-on-exec is seen by the program.
    const int plain = ::open(path.c_str(), O_RDONLY);
    ASSERT_NE(plain, -1);
    EXPECT_TRUE(InheritedByAProgram(plain));
    ::close(plain);

    FileReadingPath reading(At(path), false);
    EXPECT_FALSE(InheritedByAProgram(reading.Descriptor()));
    using Open = void (UnixPlatform::FileWritingPath::*)(const UnixPlatform::FileLocation&);
    const Open opens[] = {&UnixPlatform::FileWritingPath::OpenExisting,
                          &UnixPlatform::FileWritingPath::OpenExistingOrNew,
                          &UnixPlatform::FileWritingPath::OpenNewOrAsNew};
    for (Open open : opens) {
        UnixPlatform::FileWritingPath writing;
        (writing.*open)(At(path));
        EXPECT_FALSE(InheritedByAProgram(writing.Descriptor()));
    }
    UnixPlatform::FileWritingPath created;
    created.OpenNew(At(folder.Child("new")));
    EXPECT_FALSE(InheritedByAProgram(created.Descriptor()));
}

TEST_F(FileReadingPathTest, CloseClosesOnceAndSizingAClosedPathFails) {
    FileReadingPath file(At(folder.WriteFile("f", "abc")), false);
    const int descriptor = file.Descriptor();
    file.Close();
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
    EXPECT_NO_THROW(file.Close());
    EXPECT_THROW(file.Length(), FileNotOpenError);
}

TEST_F(FileReadingPathTest, LengthLeavesTheOffsetWhereItWas) {
    FileReadingPath file(At(folder.WriteFile("f", Pattern(100))), false);
    ASSERT_EQ(::lseek(file.Descriptor(), 42, SEEK_SET), 42);
    EXPECT_EQ(file.Length(), 100u);
    EXPECT_EQ(::lseek(file.Descriptor(), 0, SEEK_CUR), 42);
}

TEST_F(FileReadingPathTest, LengthFollowsTheFileAsItIsNowEmptyOrGrown) {
    const std::string path = folder.WriteFile("grows", "");
    FileReadingPath file(At(path), false);
    EXPECT_EQ(file.Length(), 0u); // an empty file is sized, not taken for an unknown one
    folder.WriteFile("grows", Pattern(300));
    EXPECT_EQ(file.Length(), 300u);
    EXPECT_EQ(::lseek(file.Descriptor(), 0, SEEK_CUR), 0);
}

// The size the open found serves a reader that starts at once; what the open could not size
// (an empty file, a kernel file, a pipe) is sized as Length sizes it, at the time of asking.
TEST_F(FileReadingPathTest, LengthAtOpenIsTheSizeTheOpenFound) {
    constexpr auto unknown = std::numeric_limits<std::uint64_t>::max();
    const std::string grows = folder.WriteFile("grows", Pattern(300));
    const std::string empty = folder.WriteFile("empty", "");
    FileReadingPath sized(At(grows), false);
    FileReadingPath unsized(At(empty), false);
    FileReadingPath kernel(At("/proc/self/status"), false);
    folder.WriteFile("grows", Pattern(600));
    folder.WriteFile("empty", Pattern(50));
    struct Case {
        const char* name;
        const FileReadingPath& file;
        std::uint64_t atOpen;
        std::uint64_t now;
    };
    for (const Case& c : {Case{"regular", sized, 300, 600}, Case{"empty at open", unsized, 50, 50},
                          Case{"kernel", kernel, unknown, unknown}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.file.HasOpenedStatus());
        EXPECT_EQ(c.file.LengthAtOpen(), c.atOpen);
        EXPECT_EQ(c.file.Length(), c.now);
    }
    sized.Close();
    EXPECT_FALSE(sized.HasOpenedStatus());
    EXPECT_THROW(sized.LengthAtOpen(), FileNotOpenError);
    UnixPlatform::FileReader reader;
    reader.Start(unsized, 0, unsized.LengthAtOpen());
    EXPECT_EQ(reader.Length(), 50u);
}

TEST_F(FileReadingPathTest, AFileThatCannotBeSizedHasAnUnknownLengthForGood) {
    // The kernel's generated files refuse a seek to their end.
    FileReadingPath file(At("/proc/self/status"), false);
    constexpr auto unknown = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(file.Length(), unknown);
    EXPECT_EQ(file.Length(), unknown);
}

// What the kernel generates as it is read has no size that could be known: the process file
// system states 0 or refuses the seek, sysfs states a page, whatever a read gives.
TEST_F(FileReadingPathTest, KernelFilesHaveAnUnknownLengthWhateverSizeTheyState) {
    const std::vector<Testing::KernelFile> files = Testing::ReadableKernelFiles();
    if (files.empty()) GTEST_SKIP() << "no kernel file can be read here";
    constexpr auto unknown = std::numeric_limits<std::uint64_t>::max();
    for (const Testing::KernelFile& kernel : files) {
        SCOPED_TRACE(std::string(kernel.path) + ", stated size " + kernel.stated);
        FileReadingPath file(At(kernel.path), false);
        EXPECT_EQ(file.LengthAtOpen(), unknown);
        EXPECT_EQ(file.Length(), unknown);
        UnixPlatform::FileReader reader;
        reader.Start(file, 0);
        EXPECT_TRUE(reader.Unfinished());
    }
}

TEST_F(FileReadingPathTest, APipeHasAnUnknownLength) {
    const std::string pipe = folder.Child("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Held open for writing, so that opening it for reading does not wait for a writer.
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "abc", 3), 3);
    {
        FileReadingPath file;
        file.OpenStream(At(pipe));
        constexpr auto unknown = std::numeric_limits<std::uint64_t>::max();
        try {
            EXPECT_EQ(file.Length(), unknown);
            EXPECT_EQ(file.Length(), unknown);
        } catch (const FileIOError& error) {
            ADD_FAILURE() << error.what();
        }
        char bytes[3] = {};
        EXPECT_EQ(::read(file.Descriptor(), bytes, sizeof bytes), 3); // nothing was consumed
    }
    ::close(writer);
}

TEST_F(FileReadingPathTest, OpenNewRefusesAnExistingFileAsFileExistsError) {
    const std::string path = folder.WriteFile("f", "keep");
    UnixPlatform::FileWritingPath file;
    EXPECT_THROW(file.OpenNew(At(path)), FileExistsError);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Slurp(path), "keep");
}

TEST_F(FileReadingPathTest, WritingOpensCreateKeepOrEmptyTheFile) {
    const std::string path = folder.Child("f");
    UnixPlatform::FileWritingPath file;
    EXPECT_THROW(file.OpenExisting(At(path)), FileNotFoundError);
    file.OpenNew(At(path));
    UnixPlatform::FileWriter(file, 0) << ConstData("hello");
    file.OpenExistingOrNew(At(path));
    EXPECT_EQ(file.Length(), 5u);
    file.OpenNewOrAsNew(At(path));
    EXPECT_EQ(file.Length(), 0u);
    EXPECT_TRUE(::fcntl(file.Descriptor(), F_GETFD) & FD_CLOEXEC);
}

TEST_F(FileReadingPathTest, TheWriterWritesAtItsOwnPosition) {
    const std::string path = folder.Child("f");
    UnixPlatform::FileWritingPath file;
    file.OpenNew(At(path));
    UnixPlatform::FileWriter writer(file, 3);
    writer << ConstData("def");
    EXPECT_EQ(writer.Position(), 6u);
    ASSERT_EQ(::lseek(file.Descriptor(), 0, SEEK_END), 6);
    writer.SetPosition(0);
    writer << ConstData("abc") << ConstData();
    EXPECT_EQ(writer.Position(), 3u);
    file.Flush();
    file.Close();
    EXPECT_EQ(Slurp(path), "abcdef");
}

TEST_F(FileReadingPathTest, OpenNewNeverWritesThroughALinkAtTheName) {
    const std::string victim = folder.WriteFile("victim", "keep");
    Link(victim, folder.Child("planted"));
    Link(folder.Child("nowhere"), folder.Child("dangling"));
    UnixPlatform::FileWritingPath file;
    EXPECT_THROW(file.OpenNew(At(folder.Child("planted"))), FileExistsError);
    EXPECT_THROW(file.OpenNew(At(folder.Child("dangling"))), FileExistsError);
    EXPECT_EQ(Slurp(victim), "keep");
    struct stat status {};
    EXPECT_NE(::stat(folder.Child("nowhere").c_str(), &status), 0);
}

TEST_F(FileReadingPathTest, SetLengthCutsOrGrowsToExactlyTheLength) {
    const std::string path = folder.WriteFile("f", "abcdef");
    UnixPlatform::FileWritingPath file;
    file.OpenExisting(At(path));
    file.SetLength(6);
    EXPECT_EQ(Slurp(path), "abcdef");
    file.SetLength(2);
    EXPECT_EQ(Slurp(path), "ab");
    file.SetLength(5);
    EXPECT_EQ(Slurp(path), std::string("ab\0\0\0", 5));
    file.SetLength(0);
    EXPECT_EQ(Slurp(path), "");
}

TEST_F(FileReadingPathTest, AWriterOnAClosedPathFails) {
    UnixPlatform::FileWritingPath file;
    UnixPlatform::FileWriter writer(file, 0);
    EXPECT_NO_THROW(writer << ConstData());
    EXPECT_THROW(writer << ConstData("x"), FileNotOpenError);
}

} // namespace

namespace {

// A folder of the program's own is held only when nobody else may have put something in it; an
// entry of it opens when it is a regular file and is refused, never waited on, when it is not.
TEST(OwnFolder, OnlyAFolderNobodyElseWritesIsHeldAndOnlyItsFilesOpen) {
    Testing::TemporaryFolder folder;
    const std::string own = folder.Child("own");
    ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
    const std::string open = folder.Child("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string others = folder.Child("others");
    ASSERT_EQ(::mkdir(others.c_str(), 0755), 0);
    const bool canGiveAway = ::chown(others.c_str(), 65534, 65534) == 0;
    UnixPlatform::OwnFolder held;
    EXPECT_FALSE(held.Take(FileTest::At(open)));
    if (canGiveAway) {
        EXPECT_FALSE(held.Take(FileTest::At(others)));
    }
    EXPECT_FALSE(held.Take(FileTest::At(folder.Child("missing"))));
    ASSERT_TRUE(held.Take(FileTest::At(own)));

    { std::ofstream(own + "/Content1.txt") << "content"; }
    ASSERT_EQ(::mkfifo((own + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((own + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("Content1.txt", (own + "/link").c_str()), 0);
    struct Case {
        const char* name;
        const char* thrown;
    };
    for (const Case& c :
         {Case{"Content1.txt", ""}, Case{"pipe", "NotARegularFile"}, Case{"sub", "NotARegularFile"},
          Case{"link", "SymbolicLinkInTheWay"}, Case{"missing", "FileNotFoundError"}}) {
        SCOPED_TRACE(c.name);
        const FileLocation location = FileTest::At(own + "/" + c.name);
        std::string name;
        ASSERT_TRUE(held.Holds(location, name));
        EXPECT_EQ(name, c.name);
        UnixPlatform::FileReadingPath path;
        std::string thrown;
        try {
            path.OpenInOwnFolder(held, name, location);
        } catch (const SymbolicLinkInTheWay&) {
            thrown = "SymbolicLinkInTheWay";
        } catch (const NotARegularFile&) {
            thrown = "NotARegularFile";
        } catch (const FileNotFoundError&) {
            thrown = "FileNotFoundError";
        }
        EXPECT_EQ(thrown, c.thrown);
        if (thrown.empty()) {
            EXPECT_EQ(path.LengthAtOpen(), 7u);
            char bytes[8] = {};
            EXPECT_EQ(::pread(path.Descriptor(), bytes, sizeof bytes, 0), 7);
            EXPECT_STREQ(bytes, "content");
        }
    }
    std::string name;
    EXPECT_FALSE(held.Holds(FileTest::At(own + "/sub/deeper"), name));
    EXPECT_FALSE(held.Holds(FileTest::At(folder.Child("Content1.txt")), name));
}

} // namespace
