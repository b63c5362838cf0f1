// The compliance files: the exact form of what the interface writes, the readers over the cases
// that decide a request's type or refuse a file, and the request folder's hostile entries, which
// are refused without anything outside the folders being read or changed.
#include "agent/ui/compliance/ClientComplianceFiles.h"

#include "agent/ui/compliance/ClientComplianceLock.h"
#include "agent/ui/compliance/tests/ComplianceTestFolders.h"
#include "testing/OpenWatch.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Local programs use these files as well, so line ends, tabs and element order are pinned. Lines
// end in CRLF, but nothing follows the closing root tag, and a close request carries its type
// alone.
TEST(ComplianceFileForm, RequestsAndResponsesAreWrittenByteForByte) {
    EXPECT_EQ(WriteRequestText(CreateComplianceRequestClose()),
              "<?xml version=\"1.0\"?>\r\n"
              "<ZELClientComplianceRequest Version=\"1.0\">\r\n"
              "\t<RequestType>Close</RequestType>\r\n"
              "</ZELClientComplianceRequest>");
    EXPECT_EQ(WriteRequestText(CreateComplianceRequestOpen("u", "d", 3)),
              "<?xml version=\"1.0\"?>\r\n"
              "<ZELClientComplianceRequest Version=\"1.0\">\r\n"
              "\t<RequestType>Open</RequestType>\r\n"
              "\t<RequestURL>u</RequestURL>\r\n"
              "\t<RequestDOC>d</RequestDOC>\r\n"
              "\t<RequestFlags>3</RequestFlags>\r\n"
              "</ZELClientComplianceRequest>");

    ClientComplianceResponse failed(ClientComplianceType::Progress);
    // The test sets the error and no state, and the state is written as 2: an error decides it.
    failed.progressError = -13;
    EXPECT_EQ(WriteResponseText(failed),
              "<?xml version=\"1.0\"?>\r\n"
              "<ZELClientComplianceResponse Version=\"1.0\" Encoding=\"UTF-8\">\r\n"
              "\t<ResponseType>Progress</ResponseType>\r\n"
              "\t<ResponseProgressState>2</ResponseProgressState>\r\n"
              "\t<ResponseProgressError>-13</ResponseProgressError>\r\n"
              "\t<ResponseProgressPercent>0</ResponseProgressPercent>\r\n"
              "</ZELClientComplianceResponse>");

    // A response of type Open is written without the progress elements but does keep its items.
    // Empty texts still get an opening and a closing tag.
    ClientComplianceResponse acknowledged(ClientComplianceType::Open);
    acknowledged.Add("d", "r", "t", "7", "", "");
    EXPECT_EQ(WriteResponseText(acknowledged),
              "<?xml version=\"1.0\"?>\r\n"
              "<ZELClientComplianceResponse Version=\"1.0\" Encoding=\"UTF-8\">\r\n"
              "\t<ResponseType>Open</ResponseType>\r\n"
              "\t<ResponseItem>\r\n"
              "\t\t<Designator>d</Designator>\r\n"
              "\t\t<Result>r</Result>\r\n"
              "\t\t<ResultType>t</ResultType>\r\n"
              "\t\t<EvaluationTime>7</EvaluationTime>\r\n"
              "\t\t<Description></Description>\r\n"
              "\t\t<Comment></Comment>\r\n"
              "\t</ResponseItem>\r\n"
              "</ZELClientComplianceResponse>");
}

struct RequestCase {
    const char* name;
    const char* text;
    bool read;
    ClientComplianceType type;
    const char* url;
    std::uint32_t flags;
};

// Type names are matched by case, so "open" falls back to Progress like a missing type does, and
// such a request gives up its URL and flags: 1 in the file becomes 0. Version 9, unknown elements
// and missing layout are accepted; a repeated type overrides the one before.
TEST(ComplianceRequestReader, DecidesTheTypeOrRefusesTheDocument) {
    const RequestCase cases[] = {
        {"open request",
         "<ZELClientComplianceRequest><RequestType>Open</RequestType>"
         "<RequestURL>u</RequestURL><RequestFlags>5</RequestFlags>"
         "</ZELClientComplianceRequest>",
         true, ClientComplianceType::Open, "u", 5},
        {"lower-case type",
         "<ZELClientComplianceRequest><RequestType>open</RequestType>"
         "<RequestURL>u</RequestURL></ZELClientComplianceRequest>",
         true, ClientComplianceType::Progress, "", 0},
        {"no type",
         "<ZELClientComplianceRequest><RequestURL>u</RequestURL>"
         "<RequestFlags>1</RequestFlags></ZELClientComplianceRequest>",
         true, ClientComplianceType::Progress, "", 0},
        {"last repeat counts",
         "<ZELClientComplianceRequest><RequestType>Open</RequestType>"
         "<RequestType>Close</RequestType></ZELClientComplianceRequest>",
         true, ClientComplianceType::Close, "", 0},
        {"layout-free",
         "<?xml version=\"1.0\"?>\n<ZELClientComplianceRequest Version=\"9\">"
         "<Other/><RequestType>Open</RequestType><RequestURL>a&lt;b</RequestURL>"
         "</ZELClientComplianceRequest>",
         true, ClientComplianceType::Open, "a<b", 0},
        {"unclosed", "<ZELClientComplianceRequest><RequestType>Open</RequestType>", false,
         ClientComplianceType::Progress, "", 0},
        {"foreign root", "<Other><RequestType>Open</RequestType></Other>", false,
         ClientComplianceType::Progress, "", 0},
        {"no root", "just text", false, ClientComplianceType::Progress, "", 0},
        {"empty", "", false, ClientComplianceType::Progress, "", 0},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // out starts as a close request, so a type left over from before would show in the cases
        // that expect Open or Progress.
        ClientComplianceRequest out = CreateComplianceRequestClose();
        ASSERT_EQ(ReadRequestText(out, c.text), c.read);
        if (!c.read) continue;
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.siteURL, c.url);
        EXPECT_EQ(out.flags, c.flags);
    }
    ClientComplianceRequest out;
    // 4294967296 is 2^32, one more than 32 bits hold; the others are no number, negative and
    // empty. These throw where a broken document returns false, so a caller must be ready for
    // both.
    for (const char* flags : {"x", "-1", "4294967296", ""}) {
        SCOPED_TRACE(flags);
        EXPECT_ANY_THROW(ReadRequestText(out, std::string("<ZELClientComplianceRequest>"
                                                          "<RequestFlags>") +
                                                  flags +
                                                  "</RequestFlags>"
                                                  "</ZELClientComplianceRequest>"));
    }
}

TEST(ComplianceResponseReader, ReadsWhatIsWrittenAndRefusesBrokenDocuments) {
    ClientComplianceResponse written(ClientComplianceType::Progress);
    written.progressState = 1;
    written.progressPercent = 42;
    // The texts hold what XML has to escape and a carriage return, which an XML parser would
    // normally turn into a plain line feed; here it must come back unchanged. The item of empty
    // strings must survive as an item as well.
    written.Add("a<b&c", "x > y & \"z\"", "string", "12", "line1\nline2\r\n", "\xC3\xA9");
    written.Add("", "", "", "", "", "");
    const ClientComplianceResponse read = ReadResponseText(WriteResponseText(written));
    EXPECT_EQ(read.type, ClientComplianceType::Progress);
    EXPECT_EQ(read.progressState, 1u);
    EXPECT_EQ(read.progressPercent, 42u);
    ASSERT_EQ(read.GetComplianceCount(), 2u);
    EXPECT_EQ(read[0].designator, "a<b&c");
    EXPECT_EQ(read[0].result, "x > y & \"z\"");
    EXPECT_EQ(read[0].description, "line1\nline2\r\n");
    EXPECT_EQ(read[0].comment, "\xC3\xA9");

    // Without the Encoding attribute the item texts are transcoded: a byte that is no UTF-8
    // becomes the replacement character; with it they stand as they are.
    const std::string item = "<ResponseItem><Result>a\xFF"
                             "b</Result></ResponseItem>";
    const std::string type = "<ResponseType>Close</ResponseType>";
    // The expected text is split into two literals because a hex escape takes in the hex digits
    // that follow it: written in one piece, the b would belong to the escape.
    EXPECT_EQ(ReadResponseText("<ZELClientComplianceResponse>" + type + item +
                               "</ZELClientComplianceResponse>")[0]
                  .result,
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(ReadResponseText("<ZELClientComplianceResponse Encoding=\"UTF-8\">" + type + item +
                               "</ZELClientComplianceResponse>")[0]
                  .result,
              "a\xFF"
              "b");

    // The kinds of failure have their own exception types: cut short or empty, a foreign root, an
    // unknown response type. The type has no fallback here, whereas the request reader turns
    // "open" into Progress.
    EXPECT_THROW(ReadResponseText("<ZELClientComplianceResponse>" + type),
                 ClientComplianceResponseReadFailure);
    EXPECT_THROW(ReadResponseText(""), ClientComplianceResponseReadFailure);
    EXPECT_THROW(ReadResponseText("<Other>" + type + "</Other>"),
                 ClientComplianceResponseBadDocumentType);
    EXPECT_THROW(ReadResponseText("<ZELClientComplianceResponse><ResponseType>open</ResponseType>"
                                  "</ZELClientComplianceResponse>"),
                 ClientComplianceResponseTypeFailure);
    EXPECT_ANY_THROW(ReadResponseText("<ZELClientComplianceResponse>" + type +
                                      "<ResponseProgressError>x</ResponseProgressError>"
                                      "</ZELClientComplianceResponse>"));
}

TEST(ComplianceFiles, BothSidesExchangeThroughTheFolders) {
    ComplianceStorage folders;
    EXPECT_FALSE(ClientComplianceRequestExists());
    ClientComplianceRequest read;
    EXPECT_FALSE(ClientComplianceRequestIORead(read));

    ClientComplianceRequestIOWrite(CreateComplianceRequestOpen("site-a", "c.xml", 3));
    EXPECT_TRUE(ClientComplianceRequestExists());
    // Reading leaves the file where it is; the release is what removes it, so a request that is
    // read but not released would be found again.
    ASSERT_TRUE(ClientComplianceRequestIORead(read));
    EXPECT_EQ(read.document, "c.xml");
    ClientComplianceRequestIORelease();
    EXPECT_FALSE(ClientComplianceRequestExists());

    ClientComplianceResponse response(ClientComplianceType::Close);
    ClientComplianceResponseIOWrite(response);
    EXPECT_EQ(ClientComplianceResponseIORead().type, ClientComplianceType::Close);
    const std::string copy = folders.outside.Child("copy.xml");
    CopyClientComplianceResponseFileTo(FileLocation(StdToUTF8Ref(copy)));
    EXPECT_EQ(ReadWhole(copy), ReadWhole(folders.Response()));
    ClientComplianceResponseIORelease();
    EXPECT_NE(::access(folders.Response().c_str(), F_OK), 0);

    // The request folder takes requests of every user; the response folder keeps the mode its
    // installation gave it.
    struct stat status {};
    ASSERT_EQ(::stat(folders.RequestFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0777u);
    ASSERT_EQ(::stat(folders.ResponseFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    // No temporary file is left behind.
    EXPECT_EQ(ReadWhole(folders.storage.Child("ResponseDir/responseTemp.xml")), "");
}

TEST(ComplianceFiles, HostileEntriesOfTheRequestFolderAreRefused) {
    struct Case {
        const char* name;
        void (*plant)(const ComplianceStorage&);
    };
    // The linked and the oversized request hold valid text, so the refusal comes from the kind of
    // entry or its size. The lambdas capture nothing and so convert to the plain function pointer
    // in Case; a failed ASSERT in one leaves the lambda, not the test.
    const Case cases[] = {
        {"request linked outside",
         [](const ComplianceStorage& f) {
             const std::string target = f.outside.WriteFile(
                 "secret.xml", WriteRequestText(CreateComplianceRequestClose()));
             ASSERT_EQ(::symlink(target.c_str(), f.Request().c_str()), 0);
         }},
        {"request is a FIFO",
         [](const ComplianceStorage& f) { ASSERT_EQ(::mkfifo(f.Request().c_str(), 0666), 0); }},
        {"request of 10 MiB",
         [](const ComplianceStorage& f) {
             // 10 << 20 is 10485760 spaces, put in ahead of the closing tag so that the text stays
             // well-formed and size is the one thing wrong with it.
             std::string text = WriteRequestText(CreateComplianceRequestClose());
             text.insert(text.find("</ZEL"), std::string(10 << 20, ' '));
             WriteWhole(f.Request(), text);
         }},
        {"request is a folder",
         [](const ComplianceStorage& f) { ASSERT_EQ(::mkdir(f.Request().c_str(), 0777), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComplianceStorage folders;
        RequestDir();
        c.plant(folders);
        ClientComplianceRequest read;
        EXPECT_THROW(ClientComplianceRequestIORead(read), ClientComplianceUnsafeFile);
    }

    // A request just under the limit is read.
    {
        ComplianceStorage folders;
        RequestDir();
        std::string text = WriteRequestText(CreateComplianceRequestClose());
        // The padding is the limit less the present length, so the file comes out at exactly
        // cMaximumRequestFileBytes: the limit itself is still accepted.
        text.insert(text.find("</ZEL"), std::string(cMaximumRequestFileBytes - text.size(), ' '));
        WriteWhole(folders.Request(), text);
        ClientComplianceRequest read;
        EXPECT_TRUE(ClientComplianceRequestIORead(read));
        EXPECT_EQ(read.type, ClientComplianceType::Close);
    }

    // Last, as a machine that cannot make a device node skips it: a pipe or a device node
    // (/dev/null's numbers) at the request's name in the world-writable folder is looked at and
    // refused, never opened.
    for (const mode_t kind : {S_IFIFO, S_IFCHR}) {
        // The pipe comes first in the list, so it is tried even where the device cannot be made
        // and the test ends there. mknod ignores the device numbers for a pipe.
        ComplianceStorage folders;
        RequestDir();
        if (::mknod(folders.Request().c_str(), kind | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "cannot make a device node here";
        // Set up after the node is made and before the read, so that what it records is the
        // reader's doing. The exception alone would not tell a look from an open that was closed
        // again.
        Testing::OpenWatch watch({folders.Request()});
        if (!watch.Unusable().empty()) GTEST_SKIP() << watch.Unusable();
        ClientComplianceRequest read;
        EXPECT_THROW(ClientComplianceRequestIORead(read), ClientComplianceUnsafeFile);
        EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
    }
}

// The response folder comes with the installation: naming it or its files makes nothing, and an
// answer without it fails with the write failure, leaving nothing behind.
TEST(ComplianceFiles, TheResponseFolderIsNeverMadeAndAnAnswerWithoutItFails) {
    // Asking for a name must have no effect on disk, so the folder is looked for again after each
    // group of calls: the names, the failed write and the release, which finds nothing to remove
    // and must not throw.
    ComplianceStorage folders(ComplianceStorage::Installation::WithoutResponseFolder);
    EXPECT_EQ(std::string(ResponseDir().LibPath().begin()), folders.ResponseFolder());
    EXPECT_EQ(std::string(ResponseFileName().LibPath().begin()), folders.Response());
    ResponseFileFullPath();
    TempResponseFileName();
    EXPECT_NE(::access(folders.ResponseFolder().c_str(), F_OK), 0);

    EXPECT_THROW(ClientComplianceResponseIOWrite(ClientComplianceResponse()),
                 ClientComplianceResponseIOWriteFailure);
    EXPECT_NE(::access(folders.ResponseFolder().c_str(), F_OK), 0);
    ClientComplianceResponseIORelease();
    EXPECT_NE(::access(folders.ResponseFolder().c_str(), F_OK), 0);
}

// The request folder is made by the first call that finds the storage folder; the calls after it
// (one per polling round) leave the folder alone, unless the making failed.
TEST(ComplianceFiles, TheRequestFolderIsMadeOnceAndAgainOnlyAfterAFailure) {
    const auto isFolder = [](const std::string& path, mode_t& mode) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
        mode = status.st_mode & 07777;
        return true;
    };
    mode_t mode = 0;
    {
        ComplianceStorage folders;
        RequestDir();
        ASSERT_TRUE(isFolder(folders.RequestFolder(), mode));
        EXPECT_EQ(mode, 0777u);
        ASSERT_EQ(::rmdir(folders.RequestFolder().c_str()), 0);
        // Were the folder made by each call, it would be back now. The request read after it
        // returns false, so a vanished folder counts as no request and not as an error.
        RequestDir();
        ClientComplianceRequest read;
        EXPECT_FALSE(ClientComplianceRequestIORead(read));
        EXPECT_FALSE(isFolder(folders.RequestFolder(), mode)) << "made again after the first call";
    }
    {
        ComplianceStorage folders;
        // A file in the folder's place: the first call cannot make it.
        WriteWhole(folders.RequestFolder(), "x");
        // The new ComplianceStorage starts afresh: the success in the block above does not carry
        // over. The failure here is not held on to either, so the next call makes the folder, and
        // after that success the one behind it does nothing.
        RequestDir();
        EXPECT_FALSE(isFolder(folders.RequestFolder(), mode));
        ASSERT_EQ(::unlink(folders.RequestFolder().c_str()), 0);
        RequestDir();
        ASSERT_TRUE(isFolder(folders.RequestFolder(), mode))
            << "the call after a failure tries again";
        EXPECT_EQ(mode, 0777u);
        ASSERT_EQ(::rmdir(folders.RequestFolder().c_str()), 0);
        RequestDir();
        EXPECT_FALSE(isFolder(folders.RequestFolder(), mode));
    }
}

TEST(ComplianceFiles, ALinkAtTheResponseIsReplacedNotFollowed) {
    ComplianceStorage folders;
    // If the write went through the link, this text would change. The response is renamed into
    // place, and a rename replaces the link itself, which lstat then shows as a regular file.
    const std::string target = folders.outside.WriteFile("victim", "untouched");
    ASSERT_EQ(::symlink(target.c_str(), folders.Response().c_str()), 0);
    ClientComplianceResponseIOWrite(ClientComplianceResponse(ClientComplianceType::Open));
    EXPECT_EQ(ReadWhole(target), "untouched");
    struct stat status {};
    ASSERT_EQ(::lstat(folders.Response().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(ComplianceFiles, AFailedWriteLeavesNoTemporaryFileAndThrows) {
    ComplianceStorage folders;
    // A folder with an entry at the response's name: the rename cannot replace it.
    ASSERT_EQ(::mkdir(folders.Response().c_str(), 0755), 0);
    WriteWhole(folders.Response() + "/x", "x");
    // A file cannot be renamed onto a folder, so the temporary file already exists when the write
    // fails and has to be removed on that path too. The listing below would name it next to
    // response.xml.
    EXPECT_THROW(ClientComplianceResponseIOWrite(ClientComplianceResponse()),
                 ClientComplianceResponseIOWriteFailure);
    EXPECT_EQ(ReadWhole(folders.Response() + "/x"), "x");
    const std::string listing = folders.ResponseFolder();
    std::string left;
    if (auto* dir = ::opendir(listing.c_str())) {
        while (auto* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') left += std::string(entry->d_name) + ";";
        ::closedir(dir);
    }
    EXPECT_EQ(left, "response.xml;");
}

TEST(ComplianceLock, ALinkedOrHeldLockFileIsNotTaken) {
    {
        ComplianceStorage folders;
        RequestDir();
        // The target does not exist: a plain creating open would follow the link and make it, so
        // its absence afterwards shows that the link was not followed. O_EXCL makes the creation
        // fail on a link, even one that leads nowhere.
        const std::string target = folders.outside.Child("planted");
        ASSERT_EQ(::symlink(target.c_str(), (folders.RequestFolder() + "/lockfile").c_str()), 0);
        ClientComplianceLock lock;
        EXPECT_FALSE(lock.Lock());
        EXPECT_NE(::access(target.c_str(), F_OK), 0) << "the link was followed";
    }
    {
        ComplianceStorage folders;
        ClientComplianceLock lock;
        ASSERT_TRUE(lock.Lock());
        // The refusal comes from the object's own descriptor, as the kernel would grant the same
        // process its fcntl lock a second time.
        EXPECT_FALSE(lock.Lock()) << "held already";
        struct stat status {};
        ASSERT_EQ(::stat((folders.RequestFolder() + "/lockfile").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0666u);
        // Another process is refused while this one holds it.
        const pid_t child = ::fork();
        if (child == 0) {
            // Locks taken with fcntl are not inherited through a fork, so the child competes like
            // a stranger. It uses an object of its own, since the copied one would refuse by
            // itself, and exits with 0 when refused, ending by _exit so that no destructor or test
            // code of the parent runs in it.
            ClientComplianceLock other;
            ::_exit(other.Lock() ? 1 : 0);
        }
        int status2 = 0;
        ::waitpid(child, &status2, 0);
        EXPECT_EQ(WEXITSTATUS(status2), 0);
        lock.Unlock();
        EXPECT_TRUE(lock.Lock());
    }
}

// A pipe or a device node (/dev/null's numbers) that a user put at the lock file's name in the
// world-writable folder, directly or through a link, is looked at and refused, never opened.
TEST(ComplianceLock, APipeOrDeviceAtTheLockFileIsNeverOpened) {
    for (const mode_t kind : {S_IFIFO, S_IFCHR}) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(kind == S_IFIFO ? "pipe" : "device") +
                         (linked ? " through a link" : ""));
            ComplianceStorage folders;
            RequestDir();
            const std::string lockFile = folders.RequestFolder() + "/lockfile";
            // With a link, the node lies outside the folder and the lock file's name leads to it,
            // so the watch is set on the node in both variants and would record an open through
            // the link too.
            const std::string node = linked ? folders.outside.Child("node") : lockFile;
            if (::mknod(node.c_str(), kind | 0666, makedev(1, 3)) != 0)
                GTEST_SKIP() << "cannot make a device node here";
            if (linked) {
                ASSERT_EQ(::symlink(node.c_str(), lockFile.c_str()), 0);
            }
            Testing::OpenWatch watch({node});
            if (!watch.Unusable().empty()) GTEST_SKIP() << watch.Unusable();
            ClientComplianceLock lock;
            EXPECT_FALSE(lock.Lock());
            EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
            struct stat status {};
            ASSERT_EQ(::lstat(node.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & S_IFMT, kind);
        }
    }
}

// The process's umask as the kernel states it, read without changing it.
unsigned StatedUmask() {
    // umask() reports the mask just by setting another one, which would be the very change this
    // test looks for; the kernel's status file has it in octal, hence base 8.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    // With no such line the result differs from 022, so the reader counts it as a change and the
    // test fails instead of passing unseen.
    return 0777;
}

// Taking the lock never touches the umask, which every thread of the process shares: a thread that
// reads it meanwhile never sees it changed. A lock file the lock makes gets 0666 all the same; one
// that stood there keeps its mode (a user's hard link to a file of root's stays as it was).
TEST(ComplianceLock, TheUmaskIsNeverChangedAndAFileThatStoodThereKeepsItsMode) {
    ComplianceStorage folders;
    RequestDir();
    // 022 is set before the reader starts and put back at the end. Under it a file made with 0666
    // would get 0666 & ~022 = 0644, so the 0666 expected further down proves that the mode is set
    // on the descriptor.
    const mode_t before = ::umask(022);
    std::atomic<bool> done{false};
    std::atomic<int> changed{0};
    std::thread reader([&] {
        while (!done)
            if (StatedUmask() != 022) ++changed;
    });
    // Removing the file in even rounds makes both ways of taking the lock run while the reader
    // watches: round 1 makes the file and leaves it, round 2 finds it and removes it afterwards,
    // round 3 makes it again.
    for (int round = 0; round < 3000; ++round) {
        ClientComplianceLock lock;
        lock.Lock();
        lock.Unlock();
        if (round % 2 == 0) ::unlink((folders.RequestFolder() + "/lockfile").c_str());
    }
    done = true;
    reader.join();
    EXPECT_EQ(changed.load(), 0);

    const std::string lockFile = folders.RequestFolder() + "/lockfile";
    ::unlink(lockFile.c_str());
    {
        ClientComplianceLock lock;
        ASSERT_TRUE(lock.Lock());
    }
    struct stat status {};
    ASSERT_EQ(::stat(lockFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666u);

    ::unlink(lockFile.c_str());
    const std::string victim = folders.outside.Child("victim");
    std::ofstream(victim) << "root's own";
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    // Both names lead to one inode, so a chmod through the lock file would show on the victim.
    // Whether the lock is obtained does not matter here, hence the unchecked result.
    ASSERT_EQ(::link(victim.c_str(), lockFile.c_str()), 0);
    {
        ClientComplianceLock lock;
        lock.Lock();
    }
    ASSERT_EQ(::stat(victim.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ::umask(before);
}

TEST(ComplianceNames, OnlyOnePathElementNamesADocument) {
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd", "x/"})
        EXPECT_FALSE(IsSinglePathElement(bad)) << bad;
    // The length is given so that the NUL stays inside the string; a system call would stop there
    // and see the name a.
    EXPECT_FALSE(IsSinglePathElement(std::string("a\0b", 3)));
    for (const char* good : {"c.xml", "..x", ".x", "a b"})
        EXPECT_TRUE(IsSinglePathElement(good)) << good;
}

} // namespace
