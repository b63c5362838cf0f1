// The polling round: acknowledgements, the answers to progress requests in each state, files
// that cannot be used left in place, the start-up cleanup and its lock, and the complete results
// kept until a response holding them is in place.
#include "agent/ui/compliance/ClientAPIThread.h"

#include "agent/ui/compliance/ClientComplianceLock.h"
#include "agent/ui/compliance/tests/ComplianceTestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// folders is declared ahead of thread, so the storage stands before the thread object is built and
// is removed after it is gone. The test calls PollOnce itself, so a round has ended when its
// answer is read.
class PollingRound : public ::testing::Test {
protected:
    ClientComplianceResponse AskProgress() {
        ClientComplianceRequestIOWrite(CreateComplianceRequestProgress());
        thread.PollOnce();
        return ClientComplianceResponseIORead();
    }

    ComplianceStorage folders;
    ClientAPIThread thread{200};
};

TEST_F(PollingRound, AnswersProgressAndHandsOverOpenOnce) {
    ClientComplianceResponse answer = AskProgress();
    EXPECT_EQ(answer.progressState, 3u);
    EXPECT_EQ(answer.progressPercent, 0u);
    EXPECT_FALSE(ClientComplianceRequestExists());

    ClientComplianceRequestIOWrite(CreateComplianceRequestOpen("u", "d", 3));
    thread.PollOnce();
    EXPECT_FALSE(ClientComplianceRequestExists());
    // Read as raw text before the next round replaces it: the parsed form has progress fields in
    // any case and could not show that the elements are missing.
    const std::string acknowledgement = ReadWhole(folders.Response());
    EXPECT_EQ(ClientComplianceResponseIORead().type, ClientComplianceType::Open);
    EXPECT_EQ(acknowledgement.find("Progress"), std::string::npos) << acknowledgement;
    EXPECT_TRUE(thread.HasNewRequest());

    // Reports for an older request are ignored until the new one is taken.
    thread.SetProgressPercent(70);
    // Taken over, these two reports would turn the later answer into state 2. They belong to the
    // request before, so they must not be credited to one that has not been fetched yet.
    thread.SetError(-13);
    ClientComplianceRequest taken;
    ASSERT_TRUE(thread.GetNewRequest(taken));
    EXPECT_EQ(taken.siteURL, "u");
    EXPECT_EQ(taken.flags, 3u);
    EXPECT_FALSE(thread.GetNewRequest(taken));
    answer = AskProgress();
    EXPECT_EQ(answer.progressState, 3u);
    EXPECT_EQ(answer.progressPercent, 0u);

    thread.SetProgressPercent(45);
    EXPECT_EQ(AskProgress().progressPercent, 45u);
}

TEST_F(PollingRound, DeliversTheCompleteResponseOnceAndAnErrorEveryTime) {
    ClientComplianceResponse complete(ClientComplianceType::Progress);
    complete.progressState = 1;
    complete.Add("d", "1", "integer", "3", "", "");
    thread.SetCompleteResponse(complete);
    ClientComplianceResponse answer = AskProgress();
    EXPECT_EQ(answer.progressState, 1u);
    EXPECT_EQ(answer.progressPercent, 0u);
    ASSERT_EQ(answer.GetComplianceCount(), 1u);
    // The first answer used the results up, so a requester that loses it cannot ask for them
    // again.
    answer = AskProgress();
    EXPECT_EQ(answer.progressState, 3u);
    EXPECT_EQ(answer.GetComplianceCount(), 0u);

    thread.SetError(-13);
    for (int i = 0; i < 2; ++i) {
        answer = AskProgress();
        EXPECT_EQ(answer.progressState, 2u);
        EXPECT_EQ(answer.progressError, -13);
    }
    // A new request clears the error.
    ClientComplianceRequestIOWrite(CreateComplianceRequestClose());
    // Nobody fetches the close with GetNewRequest, so the round that accepts it must drop the
    // error itself.
    thread.PollOnce();
    EXPECT_EQ(AskProgress().progressState, 3u);
}

// The results may be let go after the response file is in place, not when it is built. The test
// makes the first delivery fail, clears the way and expects the same state and item from the
// second request.
TEST_F(PollingRound, ARefusedWriteOfTheResultsKeepsThemForTheNextRequest) {
    ClientComplianceResponse complete(ClientComplianceType::Progress);
    complete.progressState = 1;
    complete.Add("d", "1", "integer", "3", "", "");
    thread.SetCompleteResponse(complete);

    // A folder in the response's place makes the first answer's rename fail.
    ASSERT_EQ(::mkdir(folders.Response().c_str(), 0755), 0);
    WriteWhole(folders.Response() + "/block", "x");
    ClientComplianceRequestIOWrite(CreateComplianceRequestProgress());
    thread.PollOnce();
    ::unlink((folders.Response() + "/block").c_str());
    ::rmdir(folders.Response().c_str());

    const ClientComplianceResponse answer = AskProgress();
    EXPECT_EQ(answer.progressState, 1u);
    EXPECT_EQ(answer.GetComplianceCount(), 1u);
}

TEST_F(PollingRound, UnusableRequestsStayAndGetNoAnswer) {
    // A foreign root and an unclosed document are refused by the reader, while flags that are no
    // number make it throw; a round must cope with both. RequestDir makes the folder first, as the
    // text is written past the interface.
    for (const char* text : {"<Other><RequestType>Open</RequestType></Other>",
                             "<ZELClientComplianceRequest><RequestType>Open</RequestType>",
                             "<ZELClientComplianceRequest><RequestFlags>x</RequestFlags></"
                             "ZELClientComplianceRequest>"}) {
        SCOPED_TRACE(text);
        RequestDir();
        WriteWhole(folders.Request(), text);
        thread.PollOnce();
        EXPECT_EQ(ReadWhole(folders.Request()), text);
        EXPECT_NE(::access(folders.Response().c_str(), F_OK), 0);
        EXPECT_FALSE(thread.HasNewRequest());
    }
}

TEST_F(PollingRound, HostileRequestsGetNoAnswerAndChangeNothingOutside) {
    // The target is a valid open request, so a refusal has to come from the link and not from the
    // text.
    const std::string open = WriteRequestText(CreateComplianceRequestOpen("u", "d", 0));
    const std::string target = folders.outside.WriteFile("request.xml", open);
    RequestDir();
    ASSERT_EQ(::symlink(target.c_str(), folders.Request().c_str()), 0);
    thread.PollOnce();
    EXPECT_FALSE(thread.HasNewRequest());
    EXPECT_NE(::access(folders.Response().c_str(), F_OK), 0);
    EXPECT_EQ(ReadWhole(target), open);

    ::unlink(folders.Request().c_str());
    ASSERT_EQ(::mkfifo(folders.Request().c_str(), 0666), 0);
    thread.PollOnce(); // returns: the FIFO is not waited on
    EXPECT_FALSE(thread.HasNewRequest());
    EXPECT_NE(::access(folders.Response().c_str(), F_OK), 0);
}

// fcntl locks belong to a process, and a process is not refused by its own, so the holder has to
// be a forked child.
TEST(CleanUpAtStart, RemovesLeftoversUnlessAnotherProcessHoldsTheLock) {
    ComplianceStorage folders;
    const auto plant = [&] {
        ClientComplianceRequestIOWrite(CreateComplianceRequestClose());
        ClientComplianceResponseIOWrite(ClientComplianceResponse(ClientComplianceType::Close));
    };
    plant();
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ClientComplianceLock lock;
        // The byte sent over the first pipe tells the parent that the lock is held; without it the
        // clean-up could run too early. The read that follows keeps the child, and with it the
        // lock, alive until the parent writes.
        const char held = lock.Lock() ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        char wait;
        (void)!::read(done[0], &wait, 1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    ClientAPIThread::CleanUpAtStart();
    EXPECT_TRUE(ClientComplianceRequestExists());
    EXPECT_EQ(::access(folders.Response().c_str(), F_OK), 0);
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ::waitpid(holder, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);

    // The child has been waited for, so its lock is gone with it and the same call now removes
    // both files.
    ClientAPIThread::CleanUpAtStart();
    EXPECT_FALSE(ClientComplianceRequestExists());
    EXPECT_NE(::access(folders.Response().c_str(), F_OK), 0);
}

} // namespace
