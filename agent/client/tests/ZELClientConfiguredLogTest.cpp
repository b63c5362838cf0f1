// The logs whose paths settings name, in a folder that uid 4242 owns: the user makes the debug
// log's name a link to a file of root's (0600, in a folder only root may enter) and the peer
// cache's debug log a FIFO before the agent starts, and later swaps a link, a FIFO and a hard link
// to root's file in turn onto the debug log's name while the agent rotates it at a small size
// limit. Root's file never changes, the agent goes on and stops at SIGTERM, and each refused path
// is noted once in the agent log. A folder the user makes at a log's last backup name refuses
// its rotation at once, and the agent takes a notice as quickly as ever.
#include "agent/client/tests/ProgramFixture.h"
#include "testing/SwappingUser.h"

#include "agent/net/peers/VornhivePeerMessage.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

// A named namespace: the unity build puts this file beside the other client tests.
namespace ConfiguredLogTesting {

using namespace ProgramTesting;

// Asks the agent's peer listener for a file, which the peer cache answers in its debug log.
void AskPeerListener(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd == -1) return;
    const std::vector<std::uint8_t> datagram = BuildPeerDatagram(
        1, 1, PeerMessagePayloadText("00112233445566778899aabbccddeeff00112233", 100, 999, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof(to));
    ::close(fd);
}

// uid 4242 in FOLDER (its own, the script's first argument): until a file "stop" appears, renames
// a link to root's file (the second argument), a FIFO, and a hard link to root's file ("hard",
// made beforehand by root, since the kernel may keep a user from linking another's file) onto
// "debug.log" in turn, the hard link back again after a moment; "swapped" says 300 rounds are done.
constexpr const char* cSwapScript =
    "cd \"$1\" || exit 1\n"
    "exec /usr/bin/setpriv --reuid 4242 --regid 4242 --clear-groups /bin/sh -c '\n"
    "  : > ready; n=0\n"
    "  while [ ! -e stop ]; do\n"
    "    ln -s \"$0\" l && mv -f l debug.log\n"
    "    mkfifo p && mv -f p debug.log\n"
    "    mv -f hard debug.log && mv -f debug.log hard\n"
    "    n=$((n+1)); [ $n = 300 ] && : > swapped\n"
    "  done 2>/dev/null\n"
    "' \"$2\"\n";

class ZELClientConfiguredLogTest : public ZELClientProgramTest {
protected:
    void SetUp() override {
        if (::access(Testing::setprivPath, X_OK) != 0)
            GTEST_SKIP() << Testing::setprivPath << " is not installed";
        ZELClientProgramTest::SetUp();
    }
    // No debug log of the deployment's own: the test names it.
    Testing::LoopbackRelayOptions RelayOptions() override { return {}; }
    std::string Refusals(const std::string& path) const {
        return "Log file \"" + path + "\" refused: ";
    }
    static int KindAt(const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & S_IFMT) : -1;
    }
    // The user's folder and root's (0700); then `command` run as the user inside its folder, as
    // the user may not pass the test's own folders.
    void PlantAsUser(const std::string& command) {
        fs::create_directories(users);
        ASSERT_EQ(::chown(users.c_str(), 4242, 4242), 0);
        fs::create_directories(varOpt.Child("ZELSecret"));
        ASSERT_EQ(::chmod(varOpt.Child("ZELSecret").c_str(), 0700), 0);
        ASSERT_EQ(Testing::RunProgram({"/bin/sh", "-c",
                                       "cd \"$0\" && exec /usr/bin/setpriv --reuid 4242 --regid "
                                       "4242 --clear-groups /bin/sh -c \"$1\"",
                                       users, command},
                                      Environment(), work.Child("plant.txt"), 30s),
                  0)
            << ReadFile(work.Child("plant.txt"));
    }
    // The debug log at `detail` and the peer cache's debug log (2,000 bytes at most), both in the
    // user's folder, and `more`.
    void ApplyLogSettings(const std::string& detail,
                          std::vector<std::pair<std::string, std::string>> more = {}) {
        more.insert(more.end(), {{"_ZELClient_EMsg_Detail", detail},
                                 {"_ZELClient_EMsg_File", "/var/opt/ZELUser/debug.log"},
                                 {"_ZELClient_Vornhive_Enabled", "1"},
                                 {"_ZELClient_Vornhive_DebugOutPath", "/var/opt/ZELUser/peers.log"},
                                 {"_ZELClient_Vornhive_MaxLogSize", "2000"}});
        ApplySettings(more);
    }
    // Asks the peer listener for a file, which the peer cache answers in its debug log, until
    // the agent log holds `text` (at most a minute).
    bool AskPeersUntilLogged(const std::string& text) const {
        return WaitUntil(
            [&] {
                AskPeerListener(relay->AgentUdpPort());
                return Log().find(text) != std::string::npos;
            },
            60s);
    }
    const std::string users = varOpt.Child("ZELUser");
    const std::string secret = varOpt.Child("ZELSecret/secret");
};

TEST_P(ZELClientConfiguredLogTest, AUsersLinkOrFifoAtALogsPathIsRefusedOnceAndLeftAsItIs) {
    fs::create_directories(users);
    fs::create_directories(varOpt.Child("ZELSecret"));
    std::ofstream(secret) << "root's own";
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    // The hard link root's file keeps in the user's folder, for the swaps: in place of a user
    // whom no kernel setting keeps from linking another's file.
    ASSERT_EQ(::link(secret.c_str(), (users + "/hard").c_str()), 0);
    // As the user: the debug log's name a link to root's file, the peer log's a FIFO.
    PlantAsUser("ln -s /var/opt/ZELSecret/secret debug.log && mkfifo peers.log");
    ApplyLogSettings("10", {{"_ZELClient_EMsg_MaxSize", "2000"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail();
    const std::string debugRefused = Refusals("/var/opt/ZELUser/debug.log");
    const std::string peersRefused = Refusals("/var/opt/ZELUser/peers.log");
    EXPECT_TRUE(WaitForLog(debugRefused, 60s)) << LogTail();
    EXPECT_TRUE(AskPeersUntilLogged(peersRefused)) << LogTail();

    // The user's link goes: the agent makes its own log there and rotates it at the small limit.
    ASSERT_EQ(::unlink((users + "/debug.log").c_str()), 0);
    EXPECT_TRUE(WaitUntil([&] { return KindAt(users + "/debug.log.0") == S_IFREG; }, 120s))
        << LogTail();
    // Then the user swaps a link, a FIFO and a hard link in turn onto the debug log's name while
    // the agent writes and rotates.
    Testing::ChildProcess swapper(
        {"/bin/sh", "-c", cSwapScript, "swap", users, "/var/opt/ZELSecret/secret"}, Environment(),
        work.Child("swapper.txt"));
    ASSERT_TRUE(WaitAfterStop([&] { return fs::exists(users + "/swapped"); }, 120s))
        << ReadFile(work.Child("swapper.txt"));
    std::ofstream(users + "/stop") << "stop";
    ASSERT_TRUE(swapper.Wait(30s).has_value()) << "the swaps did not stop";
    AskPeerListener(relay->AgentUdpPort());

    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_EQ(ReadFile(secret), "root's own");
    EXPECT_EQ(LogCount(debugRefused), 1u) << LogTail();
    EXPECT_EQ(LogCount(peersRefused), 1u) << LogTail();
    EXPECT_EQ(KindAt(users + "/peers.log"), S_IFIFO);
}

// The user makes a folder with a file in it at the last backup name of both configured logs and
// puts a file of its own over each log's limit (the debug log's a sparse 60 MB one, over its
// 50 MB default) at each log's name: every line of the agent's then finds its log to rotate and
// its last backup name in the way. The rotation is refused at once, noted once for each log, and
// the user's files are left as they are; the agent, whose main thread writes its debug log at
// detail 10000, takes a notice from the relay at once.
TEST_P(ZELClientConfiguredLogTest, AFolderAtALogsLastBackupNameNeverHoldsTheAgent) {
    PlantAsUser("mkdir debug.log.9 peers.log.9 && : > debug.log.9/x && : > peers.log.9/x && "
                "truncate -s 60M debug.log && truncate -s 3000 peers.log");
    ApplyLogSettings("10000");
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("SetupListener success", 120s)) << LogTail();
    const std::string debugRefused = Refusals("/var/opt/ZELUser/debug.log");
    const std::string peersRefused = Refusals("/var/opt/ZELUser/peers.log");
    EXPECT_TRUE(WaitForLog(debugRefused, 60s)) << LogTail();

    // Taken within seconds, with slack for a loaded machine: a wait on the backup name was 10.2 s
    // for every line.
    const std::size_t before = Log().size();
    relay->Notify(4, 0);
    EXPECT_TRUE(WaitUntil(
        [&] { return Log().find("ForceRefresh command received.", before) != std::string::npos; },
        30s))
        << LogTail();
    EXPECT_TRUE(AskPeersUntilLogged(peersRefused)) << LogTail();

    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    for (const std::string log : {"/var/opt/ZELUser/debug.log", "/var/opt/ZELUser/peers.log"}) {
        const std::string note =
            Refusals(log) + "\"" + log + ".9\" cannot be cleared at once; it is left as it is.";
        EXPECT_EQ(LogCount(note), 1u) << LogTail();
    }
    EXPECT_EQ(LogCount(debugRefused), 1u) << LogTail();
    EXPECT_EQ(LogCount(peersRefused), 1u) << LogTail();
    EXPECT_EQ(fs::file_size(users + "/debug.log"), 60u << 20);
    EXPECT_EQ(fs::file_size(users + "/peers.log"), 3000u);
    for (const char* log : {"/debug.log", "/peers.log"}) {
        EXPECT_TRUE(fs::exists(users + log + ".9/x")) << log;
        EXPECT_FALSE(fs::exists(users + log + ".0")) << log;
    }
}

// The carbon-copy folder a global option names, in a folder uid 4242 owns, reached through the
// user's link to a folder of root's (0700): the agent makes and writes nothing there, and posts
// its report all the same.
TEST_P(ZELClientConfiguredLogTest, ACopyFolderThroughAUsersLinkIsNeverWritten) {
    PlantAsUser("ln -s /var/opt/ZELSecret link");
    ApplySettings();
    const std::optional<std::string> value = EncodeValueForFile("/var/opt/ZELUser/link/copies");
    ASSERT_TRUE(value);
    std::ofstream(varOpt.Child("ZELClient/zelclient.config"), std::ios::app)
        << "[" + SectionNameOfPath(U8("Software\\Tarnel\\Morvane\\GlobalOptions")) +
               "]\nCarbonCopyPath = " + *value + "\n";
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Report posted successfully", 120s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_TRUE(fs::is_empty(varOpt.Child("ZELSecret")));
}

// The refusal lines carry the paths as they stand, in either locale.
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientConfiguredLogTest, ::testing::Values("C", "C.UTF-8"));

} // namespace ConfiguredLogTesting
