// An action deletes the agent's whole data folder under the running agent. The agent makes its
// folders again, keeps the computer id it holds in the settings outside that folder, gathers its
// site again and runs a later action, without spinning or filling its logs; and it does so again
// in the next run, which starts with the folder gone. An action that leaves a file in the
// folder's place makes every pass fail the same way: the passes wait, and the agent stays quiet
// and stops at once when asked.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Action 100 leaves its marker outside the data folder (its own record goes with the folder),
// then deletes the folder; action 101 runs once the marker is there.
constexpr const char* cDeletingScript = "folder create /var/opt/ZELTest\n"
                                        "appendfile deleted\n"
                                        "move __appendfile /var/opt/ZELTest/deleted\n"
                                        "folder delete /var/opt/ZELClient/__ZELData\n";
constexpr const char* cLaterScript = "folder create /var/opt/ZELTest/later\n";
// Action 110 leaves its marker, deletes the data folder and moves a file to its place.
constexpr const char* cBlockingScript = "folder create /var/opt/ZELTest\n"
                                        "appendfile blocked\n"
                                        "move __appendfile /var/opt/ZELTest/blocked\n"
                                        "appendfile in the way\n"
                                        "move __appendfile /var/opt/ZELTest/in-the-way\n"
                                        "folder delete /var/opt/ZELClient/__ZELData\n"
                                        "move /var/opt/ZELTest/in-the-way "
                                        "/var/opt/ZELClient/__ZELData\n";

std::string Action(int id, const std::string& relevance, const std::string& script) {
    return R"({"id": )" + std::to_string(id) + R"(, "subject": "Action )" + std::to_string(id) +
           R"(", "relevance": ")" + Testing::JsonEscaped(relevance) +
           R"(", "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
           R"( "action": {"script": ")" +
           Testing::JsonEscaped(script) + R"("}})";
}

// The ticks of processor time (user and system) the process has used so far.
long long ProcessorTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) return 0; // the process is gone
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    long long user = 0, system = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int at = 3; at <= 15 && fields >> field; ++at) {
        if (at == 14) user = std::stoll(field);
        if (at == 15) system = std::stoll(field);
    }
    return user + system;
}

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class ZELClientDeletedDataFolderTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        return ActionSiteRelayOptions(Messages());
    }

    virtual std::string Messages() {
        return Action(100, "not exists file \"/var/opt/ZELTest/deleted\"", cDeletingScript) + "," +
               Action(101,
                      "exists file \"/var/opt/ZELTest/deleted\" and "
                      "not exists folder \"/var/opt/ZELTest/later\"",
                      cLaterScript);
    }

    std::string TestFile(const std::string& name) const { return varOpt.Child("ZELTest/" + name); }
    // The computer id each registration the relay saw held (its "Body" argument).
    std::vector<std::string> RegisteredIds() const {
        std::vector<std::string> ids;
        for (const Testing::RelayRequest& request : relay->Requests()) {
            if (request.requestType.find("RegisterMe") == std::string::npos) continue;
            const std::size_t at = request.target.find("&Body=");
            if (at == std::string::npos) continue;
            ids.push_back(
                request.target.substr(at + 6, request.target.find('&', at + 6) - (at + 6)));
        }
        return ids;
    }
    std::string IdsText() const {
        std::string text;
        for (const std::string& id : RegisteredIds())
            text += id + " ";
        return text;
    }

    // The deleting action runs, the data folder comes back (told once in the debug log written
    // after `debugFrom`), the server is sent a full report again, and the later action runs.
    void ExpectTheFolderBackAndTheLaterActionRun(std::size_t debugFrom,
                                                 std::chrono::seconds timeout) {
        ASSERT_TRUE(WaitAfterStop([&] { return fs::exists(TestFile("deleted")); }, timeout))
            << LogTail() << DebugTail();
        EXPECT_TRUE(WaitAfterStop([&] { return fs::is_directory(TestFile("later")); }, timeout))
            << LogTail() << DebugTail();
        EXPECT_TRUE(fs::is_directory(GlobalData("Logs"))) << DebugTail();
        EXPECT_TRUE(fs::is_directory(SiteFolder("actionsite"))) << DebugTail();
        EXPECT_TRUE(fs::is_regular_file(varOpt.Child("ZELClient/zelclient.config")));
        const std::string made =
            "Folders that were gone are made again: /var/opt/ZELClient/__ZELData, ";
        EXPECT_TRUE(WaitAfterStop(
            [&] {
                const std::string debug = DebugLog();
                const std::size_t at = debug.find(made, debugFrom);
                return at != std::string::npos &&
                       debug.find("Full Report posted successfully", at) != std::string::npos;
            },
            120s))
            << DebugTail();
        EXPECT_EQ(CountOf(DebugLog().substr(debugFrom), made), 1u) << DebugTail();
    }

    // Over `window`, the agent neither spins nor keeps writing its logs: at most `maxLines` new
    // debug-log lines, and a small share of one processor.
    void ExpectAQuietAgent(pid_t pid, std::chrono::seconds window, std::size_t maxLines) {
        const std::size_t debugAt = DebugLog().size();
        const long long ticksAt = ProcessorTicks(pid);
        std::this_thread::sleep_for(window);
        const std::string grown = DebugLog().substr(std::min(debugAt, DebugLog().size()));
        const long long ticks = ProcessorTicks(pid) - ticksAt;
        EXPECT_LE(CountOf(grown, "\n"), maxLines) << grown.substr(0, 3000);
        EXPECT_LE(CountOf(grown, "unable to open database file"), 2u) << grown.substr(0, 3000);
        EXPECT_LE(CountOf(grown, "Evaluation resume state reset"), 2u) << grown.substr(0, 3000);
        // A tenth of a processor at most (ticks are hundredths of a second).
        const long long perSecond = ::sysconf(_SC_CLK_TCK);
        EXPECT_LE(ticks, perSecond * window.count() / 10) << grown.substr(0, 3000);
    }

    std::string DebugTail() const {
        const std::string log = DebugLog();
        return "\n--- debug log ---\n" + (log.size() > 4000 ? log.substr(log.size() - 4000) : log);
    }
};

TEST_P(ZELClientDeletedDataFolderTest, TheAgentMakesItsDataFolderAgainAndRunsALaterAction) {
    ApplySettings();
    {
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        // The deleting action may run within a second of the start and take the agent log with
        // the data folder before any line of it is read: the run is followed by what the relay
        // saw and by the action's marker, not by the log.
        ASSERT_TRUE(WaitAfterStop([&] { return !RegisteredIds().empty(); }, 120s))
            << ReadFile(output);
        ExpectTheFolderBackAndTheLaterActionRun(0, 300s);
        if (HasFatalFailure()) return;
        ExpectAQuietAgent(agent.Pid(), 20s, 400);
        EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }
    const std::size_t firstRunRegistrations = RegisteredIds().size();

    // The next run starts with the folder gone: the deleting action, then the later one, again.
    fs::remove(TestFile("deleted"));
    fs::remove_all(TestFile("later"));
    fs::remove_all(varOpt.Child("ZELClient/__ZELData"));
    runStart = 0;
    const std::size_t debugAt = DebugLog().size();
    {
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectTheFolderBackAndTheLaterActionRun(debugAt, 400s);
        if (HasFatalFailure()) return;
        ExpectAQuietAgent(agent.Pid(), 20s, 400);
        EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }

    // One computer: the first registration was given the relay's id, and every later one, in
    // either run, presents that id again.
    const std::vector<std::string> ids = RegisteredIds();
    ASSERT_GT(ids.size(), firstRunRegistrations) << IdsText();
    EXPECT_EQ(ids.front(), "0") << IdsText();
    for (std::size_t at = 1; at < ids.size(); ++at)
        EXPECT_EQ(ids[at], "12345") << IdsText();
}

// Action 110 puts a file where the data folder was: nothing may be made there, and every pass
// fails the same way for as long as the file stays.
class ZELClientBlockedDataFolderTest : public ZELClientDeletedDataFolderTest {
protected:
    std::string Messages() override {
        return Action(110, "not exists file \"/var/opt/ZELTest/blocked\"", cBlockingScript);
    }
};

TEST_P(ZELClientBlockedDataFolderTest, AFailureThatStaysMakesTheLoopWaitAndNotSpin) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    // The action runs in the first evaluation pass, before the first full report can go out,
    // and takes the agent log with the data folder: from then on nothing the agent keeps there
    // works, reports among it.
    ASSERT_TRUE(WaitAfterStop(
        [&] { return fs::is_regular_file(varOpt.Child("ZELClient/__ZELData")); }, 300s))
        << LogTail() << DebugTail();
    ASSERT_TRUE(fs::exists(TestFile("blocked")));

    // From the first failing passes on: their waits keep the agent quiet.
    ExpectAQuietAgent(agent.Pid(), 30s, 200);
    EXPECT_FALSE(agent.Poll().has_value()) << DebugTail();
    // A stop ends the wait at once.
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 30s);
    EXPECT_TRUE(fs::is_regular_file(varOpt.Child("ZELClient/__ZELData")));
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientBlockedDataFolderTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientDeletedDataFolderTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
