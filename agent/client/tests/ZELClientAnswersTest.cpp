// What the running agent makes of its user interfaces' answers and events, with the stand-in
// user-interface program on a console session: the start of the program reaches the agent log,
// a page the program asks for comes back with its relevance worked out, and the acceptance of a
// self-service offer is kept in the action history under the answering user's name.
#include "agent/client/tests/ZELClientUIFixture.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/AutoStmt.h"
#include "foundation/formats/sqlite/OpenSQLiteDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace ProgramTesting;

namespace {

using namespace std::chrono_literals;

// The folder whose pages the agent copies into its user interfaces' cache at start-up, as the
// test sees it.
std::string UISupport(const Testing::TemporaryFolder& varOpt) {
    return varOpt.Child("ZELClient/__ZELData/__UISupport");
}

// The users' answers the action history keeps for action `id`: "instance response user" each.
std::vector<std::string> UserResponses(const std::string& database, std::uint64_t id) {
    SQLite::AutoDatabase db = OpenSQLiteDatabase(FileLocation(StdToUTF8Ref(database)),
                                                 TimeInterval::Second() * 10, ReadOnly);
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db.Get(),
                                            "select TotalActiveCount, Response, UserName from "
                                            "ACTION_USER_RESPONSE_HISTORY where ActionID = ?1",
                                            -1, &raw, nullptr);
    SQLite::AutoStmt statement(raw);
    if (prepared != SQLITE_OK) return {"cannot read: " + std::string(sqlite3_errmsg(db.Get()))};
    sqlite3_bind_int64(raw, 1, static_cast<sqlite3_int64>(id));
    std::vector<std::string> rows;
    while (sqlite3_step(raw) == SQLITE_ROW)
        rows.push_back(std::to_string(sqlite3_column_int64(raw, 0)) + " " +
                       std::to_string(sqlite3_column_int64(raw, 1)) + " " +
                       reinterpret_cast<const char*>(sqlite3_column_text(raw, 2)));
    return rows;
}

class ZELClientAnswersTest : public ZELClientUITest {};

TEST_P(ZELClientAnswersTest, TheProgramsStartIsLoggedAndThePageItAsksForComesBackWorkedOut) {
    fs::create_directories(UISupport(varOpt));
    std::ofstream(fs::path(UISupport(varOpt)) / "Page1.html", std::ios::binary)
        << "<p><?relevance \"page-\" & \"value\"?></p>";
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "load:Page1.html:/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    EXPECT_TRUE(WaitForLog("User interface process started for user '" + CurrentUser() + "'", 120s))
        << LogTail();
    const std::string path = varOpt.Child("ZELClient/ui.txt");
    std::string transcript;
    const bool answered = WaitUntil(
        [&] {
            transcript = ReadFile(path);
            return transcript.find("PageAvailable") != std::string::npos;
        },
        120s);
    EXPECT_TRUE(answered) << LogTail() << transcript;
    // The page, its instruction worked out (the two strings joined), as the content of the
    // document: "<p>page-value</p>" in Base64.
    const std::size_t page = transcript.find("<PageAvailable>");
    ASSERT_NE(page, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("<Content>PHA+cGFnZS12YWx1ZTwvcD4=</Content>", page),
              std::string::npos)
        << transcript;
    EXPECT_EQ(Log().find("Unexpected UI message"), std::string::npos) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// A page name that leaves the cache folder is never read, and costs the agent nothing else.
TEST_P(ZELClientAnswersTest, APageOutsideTheCacheFolderIsNotMade) {
    fs::create_directories(UISupport(varOpt));
    std::ofstream(fs::path(varOpt.Child("ZELClient/__ZELData")) / "secret.html", std::ios::binary)
        << "secret-text";
    ApplySettings(
        {{"_ZELClient_ActionManager_UIArg", "load:..%2Fsecret.html:/var/opt/ZELClient/ui.txt"},
         {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_TRUE(WaitForLog("Scripted user interface initialised", 180s)) << LogTail();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return DebugLog().find(
                       "Unable to make page available: cid:load?page=..%2Fsecret.html") !=
                   std::string::npos;
        },
        120s))
        << LogTail();
    const std::string transcript = ReadFile(varOpt.Child("ZELClient/ui.txt"));
    EXPECT_EQ(transcript.find("PageAvailable"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("secret-text"), std::string::npos) << transcript;
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientAnswersTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// The deployment's self-service offer, accepted by the program the agent starts.
class ZELClientOfferAnswerTest : public ZELClientUITest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--offer"};
        return options;
    }
};

TEST_P(ZELClientOfferAnswerTest, AnAcceptedOfferIsKeptInTheHistoryUnderTheUsersName) {
    constexpr std::uint64_t offer = 90001;
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "answer:/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"},
                   {"_ZELClient_ActionManager_VUPv3Enable", "1"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    const std::string database = GlobalData("ActionHistory.db");
    // Instance 1 (the offer never ran), accepted (0), by the session's user.
    const std::vector<std::string> expected{"1 0 " + CurrentUser()};
    std::vector<std::string> responses;
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (fs::exists(database)) responses = UserResponses(database, offer);
            return responses == expected;
        },
        240s))
        << LogTail() << ReadFile(varOpt.Child("ZELClient/ui.txt"));
    EXPECT_EQ(responses, expected);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientOfferAnswerTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
