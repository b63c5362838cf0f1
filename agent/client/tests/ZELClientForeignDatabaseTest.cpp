// The running agent's relevance reads databases of the unprivileged user 4242, in a folder of the
// user's: one whose shared index a program of the user's rebuilt and left with its checkpoint
// marks apart, one beside a log of 33 bytes that is no log, and, in a message of its own, one
// whose owner's checkpoint runs all along and one beside a log longer than the reader takes. The
// first two are answered as SQLite's own reader answers them, so that the action asking for them
// runs; the others fail as busy within their bounds and never hold the evaluation; and the user's
// files stay as they were.
#include "agent/client/tests/ProgramFixture.h"
#include "foundation/formats/sqlite/CheckedFileVFS.h"
#include "foundation/formats/sqlite/tests/ForeignDatabaseShapes.h"
#include "testing/JsonText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

// A named namespace: the unity build puts this file beside the other client tests.
namespace ForeignDatabaseTesting {

using namespace ProgramTesting;
using namespace std::chrono_literals;

constexpr int cAnsweredAction = 71;
constexpr int cBusyAction = 72;
constexpr const char* cUser = "/var/opt/ZELUser";

std::string RowsOf(const std::string& name) {
    return "number of rows of statement \"select x from t\" of sqlite database of file \"" +
           std::string(cUser) + "/" + name + "\" = 100";
}

std::string Action(int id, const std::string& relevance, const std::string& made) {
    const std::string script = "folder create /var/opt/ZELTest/" + made + "\n";
    return R"({"id": )" + std::to_string(id) + R"(, "subject": "Databases )" + std::to_string(id) +
           R"(", "relevance": ")" +
           Testing::JsonEscaped("exists file \"/var/opt/ZELTest/go\" and " + relevance) +
           R"(", "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
           R"("action": {"script": ")" +
           Testing::JsonEscaped(script) + R"("}})";
}

std::string Messages() {
    return Action(cBusyAction, RowsOf("checkpoint.db") + " or " + RowsOf("long.db"), "busy") +
           ", " + Action(cAnsweredAction, RowsOf("apart.db") + " and " + RowsOf("x.db"), "ran");
}

class ZELClientForeignDatabaseTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        return ActionSiteRelayOptions(Messages(), "Databases.zqv");
    }
    const std::string user = varOpt.Child("ZELUser");
};

TEST_P(ZELClientForeignDatabaseTest, AUsersDatabasesAreAnsweredOrBusyWithinTheirBounds) {
    using namespace ForeignShapes;
    fs::permissions(varOpt.Path(), fs::perms(0755));
    fs::create_directories(varOpt.Child("ZELTest"));
    ASSERT_EQ(::mkdir(user.c_str(), 0755), 0);
    MakeMarksLeftApart(user + "/apart.db", 100);
    MakeRollbackDatabase(user + "/x.db", 100);
    WriteBytes(user + "/x.db-wal", std::string(33, 'x'));
    MakeMarksLeftApart(user + "/checkpoint.db", 100);
    MakeLeftInTheLog(user + "/long.db", 100);
    ASSERT_EQ(::truncate((user + "/long.db-wal").c_str(),
                         static_cast<off_t>(SQLite::maxForeignLogBytes + 1)),
              0);
    for (const auto& entry : fs::directory_iterator(user))
        ASSERT_EQ(::chown(entry.path().c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chown(user.c_str(), 4242, 4242), 0);
    const CheckpointLockHolder checkpoint(user + "/checkpoint.db-shm");
    ASSERT_TRUE(checkpoint.Held());
    std::string before;
    for (const char* name : {"apart.db", "x.db", "checkpoint.db", "long.db"})
        before += StateOfFiles(user + "/" + name);

    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    const std::size_t from = Log().size();
    std::ofstream(varOpt.Child("ZELTest/go")) << "go";
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Log().find("ActionLogMessage: (action:" + std::to_string(cAnsweredAction) +
                                  ") ending action",
                              from) != std::string::npos;
        },
        90s))
        << LogTail();
    EXPECT_TRUE(fs::is_directory(varOpt.Child("ZELTest/ran")));
    EXPECT_FALSE(fs::exists(varOpt.Child("ZELTest/busy")));
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    std::string after;
    for (const char* name : {"apart.db", "x.db", "checkpoint.db", "long.db"})
        after += StateOfFiles(user + "/" + name);
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientForeignDatabaseTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace ForeignDatabaseTesting
