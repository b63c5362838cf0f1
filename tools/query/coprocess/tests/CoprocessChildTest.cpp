// ovk's co-process mode through real pipes: the agent's end of the child-worker protocol talks to
// a child prepared as "-qc" prepares itself, with the co-process payloads.
#include "agent/eval/childworker/Manager.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"
#include "tools/query/coprocess/tests/CoprocessQuestions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace {

class CoprocessChildTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.programPath = Testing::BuildPath(COPROCESS_TEST_CHILD);
        manager.programArguments = {storage.Path()};
        manager.headerTimeoutMs = 60000;
    }

    std::string Ask(const std::string& question, std::uint32_t maxQueryTime) {
        return AskCoprocess(manager, question, maxQueryTime);
    }

    Testing::TemporaryFolder storage;
    ChildWorker::Manager manager;
};

TEST_F(CoprocessChildTest, AnswersQuestionAfterQuestionAndEndsOnDie) {
    EXPECT_EQ(Ask("1+1", 10), "\r\nA: 2\r\n");
    const int pid = manager.childProcessId();
    EXPECT_EQ(Ask("1 +", 10), "\r\nE: This expression could not be parsed.\r\n");
    EXPECT_EQ(Ask("(it & \"c\") of (\"a\"; \"b\")", 10), "\r\nA: ac\r\nA: bc\r\n");
    // The same child served every question.
    EXPECT_EQ(manager.childProcessId(), pid);

    manager.terminateChild();
    EXPECT_EQ(manager.childState(), ChildWorker::Manager::ChildState::NoChild);
    // The child has ended (the manager reaps it).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(kill(pid, 0), 0);
}

TEST_F(CoprocessChildTest, AQuestionPastItsTimeLimitIsCutAndTheNextOneIsAnswered) {
    const std::string response = Ask(LongRunningQuestion(), 1);
    const std::string message = "E: The query running time exceeded the allowed time.\r\n";
    ASSERT_GE(response.size(), message.size());
    EXPECT_EQ(response.substr(response.size() - message.size()), message);
    EXPECT_EQ(Ask("1+1", 10), "\r\nA: 2\r\n");
}

} // namespace
