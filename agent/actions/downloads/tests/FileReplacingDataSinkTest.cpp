// The file-replacing sink: a stream replaces its destination whole (an empty stream too), an
// abandoned stream leaves the destination and no temporary file, the place of the temporary file,
// creation and write failures, and a second process that reads the destination while it is
// replaced again and again sees an old or a new content, never a part.
#include "agent/actions/downloads/FileReplacingDataSink.h"
#include "agent/actions/downloads/tests/DownloadTestFiles.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace DownloadTest;

// Takes the sink through a whole stream with `bytes` as its one piece; the destination must have
// been set before.
void Stream(FileReplacingDataSink& sink, const std::string& bytes) {
    StartReceiveAndEnd(sink, ConstData(std::string_view(bytes)));
}

class FileReplacingDataSinkTest : public testing::Test {
protected:
    Testing::TemporaryFolder folder;
    // Built from `folder`, so it must stay declared after it: members are initialised in
    // declaration order. This is only a path; a test that needs an old file there writes it first.
    const std::string destination = folder.Child("Content1.txt");
};

TEST_F(FileReplacingDataSinkTest, AStreamReplacesTheDestinationWhole) {
    // The 26 old bytes outnumber the 9 new ones, so writing over the old file in place would leave
    // a tail that the last read would show.
    folder.WriteFile("Content1.txt", "old content that is longer");
    FileReplacingDataSink sink;
    sink(At(destination), At(destination));
    sink.Start();
    EXPECT_EQ(sink.Temporary().Parent(), At(folder.Path()));
    // `rfind` with position 0 matches only at the start, so this tests the prefix. The prefix has
    // 6 characters and the whole name 12, which leaves 6 that vary.
    EXPECT_EQ(UTF8ToStd(sink.Temporary().Name().NameURef()).rfind("tarnel", 0), 0u);
    EXPECT_EQ(UTF8ToStd(sink.Temporary().Name().NameURef()).size(), 12u);
    sink.Receive(ConstData("new "));
    // An empty piece in mid-stream neither ends the stream nor changes the result.
    sink.Receive(ConstData(""));
    sink.Receive(ConstData("bytes"));
    // Nothing reaches the destination before the end.
    EXPECT_EQ(Read(destination), "old content that is longer");
    sink.ReceiveEnd();
    EXPECT_EQ(Read(destination), "new bytes");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Content1.txt"});
    EXPECT_FALSE(sink.Streaming());
}

TEST_F(FileReplacingDataSinkTest, AnEmptyStreamLeavesAnEmptyFile) {
    folder.WriteFile("Content1.txt", "old");
    FileReplacingDataSink sink;
    sink(At(destination), At(destination));
    sink.Start();
    sink.ReceiveEnd();
    // `Read` returns an empty string for a missing file too, so existence has to be checked on its
    // own.
    EXPECT_TRUE(Exists(destination));
    EXPECT_EQ(Read(destination), "");
    // A missing destination is created.
    const std::string fresh = folder.Child("Content2.txt");
    sink(At(fresh), At(fresh));
    Stream(sink, "x");
    EXPECT_EQ(Read(fresh), "x");
}

TEST_F(FileReplacingDataSinkTest, AnAbandonedStreamLeavesTheDestinationAsItWas) {
    // The first pass has an old file to keep, the second has none; the unlink at the end of each
    // pass clears the folder for what follows.
    for (const bool existed : {true, false}) {
        if (existed) folder.WriteFile("Content1.txt", "kept");
        {
            FileReplacingDataSink sink;
            sink(At(destination), At(destination));
            sink.Start();
            sink.Receive(ConstData("partial"));
            const std::string temporary = UTF8ToStd(sink.Temporary().PathRef());
            EXPECT_TRUE(Exists(temporary));
            sink.Reset();
            EXPECT_FALSE(Exists(temporary));
            EXPECT_FALSE(sink.Streaming());
            // Resetting again with no stream under way must do no harm.
            sink.Reset();
        }
        EXPECT_EQ(Exists(destination), existed);
        if (existed) {
            EXPECT_EQ(Read(destination), "kept");
        }
        // A temporary file left behind would raise the count to 2 or 1.
        EXPECT_EQ(Names(folder.Path()).size(), existed ? 1u : 0u);
        ::unlink(destination.c_str());
    }
    // The destructor abandons a stream too, and deletes nothing after an ended one.
    {
        FileReplacingDataSink sink;
        sink(At(destination), At(destination));
        sink.Start();
        sink.Receive(ConstData("partial"));
    }
    EXPECT_TRUE(Names(folder.Path()).empty());
    {
        FileReplacingDataSink sink;
        sink(At(destination), At(destination));
        Stream(sink, "done");
    }
    EXPECT_EQ(Read(destination), "done");
}

TEST_F(FileReplacingDataSinkTest, ANewDestinationDropsTheStreamUnderWay) {
    FileReplacingDataSink sink;
    sink(At(destination), At(destination));
    sink.Start();
    sink.Receive(ConstData("first"));
    // The path is copied now because the sink is about to be given another destination, and the
    // check needs the old temporary name.
    const std::string first = UTF8ToStd(sink.Temporary().PathRef());
    const std::string other = folder.Child("Content2.txt");
    sink(At(other), At(other));
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(destination));
    Stream(sink, "second");
    EXPECT_EQ(Read(other), "second");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Content2.txt"});
    // A second Start abandons the first stream as well.
    sink.Start();
    const std::string abandoned = UTF8ToStd(sink.Temporary().PathRef());
    sink.Start();
    EXPECT_FALSE(Exists(abandoned));
    sink.Reset();
}

TEST_F(FileReplacingDataSinkTest, TheTemporaryFileGoesInsideAFolderHintElseBesideIt) {
    ASSERT_EQ(::mkdir(folder.Child("sub").c_str(), 0700), 0);
    // A hint that names an existing plain file, as opposed to a folder or to nothing at all.
    folder.WriteFile("sibling", "");
    struct Case {
        std::string hint;
        std::string expectedFolder;
    };
    // A folder is used as it is. A plain file or a missing name gives its parent, so the last two
    // cases both expect the test folder.
    const Case cases[] = {
        {folder.Child("sub"), folder.Child("sub")},
        {folder.Child("sibling"), folder.Path()},
        {folder.Child("missing"), folder.Path()},
    };
    for (const Case& c : cases) {
        FileReplacingDataSink sink;
        sink(At(destination), At(c.hint));
        sink.Start();
        EXPECT_EQ(UTF8ToStd(sink.Temporary().Parent().PathRef()), c.expectedFolder) << c.hint;
        sink.ReceiveEnd();
        EXPECT_EQ(Read(destination), "") << c.hint;
    }
}

TEST_F(FileReplacingDataSinkTest, FailuresLeaveTheDestinationUntouched) {
    folder.WriteFile("Content1.txt", "kept");
    // The temporary file cannot be made: no file appears, nothing is under way.
    {
        FileReplacingDataSink sink;
        // Here the hint's parent is missing as well, so there is no folder to fall back to, unlike
        // a missing name directly in the test folder.
        sink(At(destination), At(folder.Child("missing/deeper")));
        EXPECT_ANY_THROW(sink.Start());
        EXPECT_FALSE(sink.Streaming());
    }
    // The move fails (a folder stands in the way): the closed temporary file stays.
    const std::string blocked = folder.Child("blocked");
    ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
    // With an entry inside, the folder can be neither removed by a plain rmdir nor replaced by a
    // rename.
    ASSERT_EQ(::mkdir((blocked + "/inside").c_str(), 0700), 0);
    {
        FileReplacingDataSink sink;
        // The hint is the existing file, so the temporary file is made beside it without trouble
        // and only the final move can fail.
        sink(At(blocked), At(destination));
        sink.Start();
        sink.Receive(ConstData("x"));
        EXPECT_ANY_THROW(sink.ReceiveEnd());
        EXPECT_FALSE(sink.Streaming());
        EXPECT_TRUE(Exists(UTF8ToStd(sink.Temporary().PathRef())));
    }
    EXPECT_EQ(Read(destination), "kept");
}

TEST_F(FileReplacingDataSinkTest, AReaderSeesTheOldOrTheNewContentWhole) {
    // The two contents differ in both letter and length, so a cut or mixed read equals neither:
    // 70000 bytes of 'a' match no whole content.
    const std::string a(100000, 'a'), b(70000, 'b');
    folder.WriteFile("Content1.txt", a);
    // The child sends one byte through this pipe when it is about to read, so that replacing does
    // not begin before the reader runs.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    // The child leaves only through `_exit`, so its copies of the fixture and of the test runner
    // are not torn down. Its exit code is 0 when each read was whole, 1 for a partial one and 2
    // when the pipe failed.
    if (reader == 0) {
        ::close(ready[0]);
        if (::write(ready[1], "r", 1) != 1) ::_exit(2);
        for (int i = 0; i < 3000; ++i) {
            const std::string seen = Read(destination);
            if (seen != a && seen != b) ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own write end, so if the child dies early this read returns 0
    // instead of blocking.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    FileReplacingDataSink sink;
    int status = -1;
    // With WNOHANG, 0 means the reader still runs, so the replacing goes on for as long as the
    // reading does. The call that ends the loop also fills `status`.
    for (int i = 0; ::waitpid(reader, &status, WNOHANG) == 0; ++i) {
        sink(At(destination), At(destination));
        // Round 0 writes `b` over the initial `a`, and the contents alternate from there, so each
        // round changes the file.
        Stream(sink, i % 2 ? a : b);
        if (i > 20000) {
            ::kill(reader, SIGKILL);
            ::waitpid(reader, &status, 0);
            FAIL() << "the reader did not finish";
        }
    }
    // A reader killed by a signal has no exit code to look at, so this must hold before the code
    // is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the reader saw a partial file";
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Content1.txt"});
}

} // namespace
