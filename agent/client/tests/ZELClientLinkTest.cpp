// Symbolic links that an unprivileged user plants where the running agent's actions write: the
// user nobody (setpriv, inside the agent's private folders) replaces a name with a link to a file
// or folder outside, just before the command that writes there. "extract" refuses a link at an
// entry's file or folder and names it, while its destination may itself be a link; "appendfile"
// refuses a link at its file and "folder create" one at its folder; "createfile" and the move of
// the downloads into place remove a link first. Nothing outside changes.
#include "agent/client/tests/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"

#include "testing/PeerClient.h"

#include <sys/stat.h>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* cSetpriv = "/usr/bin/setpriv";

// plant.sh TARGET LINK [STAGE]: the user nobody replaces LINK with a link to TARGET. The folder
// of LINK is opened to that user first (as a careless administrator might have left it); STAGE,
// when given, is then marked as a file of /var/opt/ZELTest.
constexpr const char* cPlantScript =
    "#!/bin/sh\n"
    "d=$(/usr/bin/dirname \"$2\")\n"
    "/bin/chmod o+wx \"$d\" || exit 1\n"
    "while [ \"$d\" != /var/opt ] && [ \"$d\" != / ]; do\n"
    "  d=$(/usr/bin/dirname \"$d\"); /bin/chmod o+x \"$d\" || exit 1\n"
    "done\n"
    "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups /bin/sh -c "
    "'/bin/rm -rf \"$2\" && /bin/ln -s \"$1\" \"$2\"' plant \"$1\" \"$2\" || exit 1\n"
    "if [ -n \"$3\" ]; then : > \"/var/opt/ZELTest/$3\"; fi\n";

constexpr const char* cActionFolder = "/var/opt/ZELClient/__ZELData/actionsite";

// A plain archive container: Content1.txt, the folder sub and sub/Content2.txt.
std::string LinkBundle() {
    const std::string time = "Thu, 01 Jan 1970 00:00:00 +0000";
    std::string bytes;
    const auto entry = [&](const std::string& name, const std::string& data) {
        bytes += '\x5F';
        bytes += static_cast<char>(name.size() + 1);
        bytes += name;
        bytes += '\0';
        bytes += static_cast<char>(time.size());
        bytes += time;
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((data.size() >> shift) & 0xFF);
        bytes += data;
    };
    entry("Content1.txt", "from the archive\n");
    entry("sub/", "");
    entry("sub/Content2.txt", "second\n");
    return bytes + std::string("\x5F\0", 2);
}

std::string PlantLine(const std::string& target, const std::string& link,
                      const std::string& stage = "") {
    return "wait /bin/sh /var/opt/ZELTest/plant.sh " + target + " " + link +
           (stage.empty() ? "" : " " + stage) + "\n";
}

std::string PrefetchBundle() {
    return "begin prefetch block\n"
           "add prefetch item name=bundle.bin sha256=" +
           Testing::Sha256Hex(LinkBundle()) + " size=" + std::to_string(LinkBundle().size()) +
           " url=http://127.0.0.1/bundle.bin\n"
           "end prefetch block\n";
}

std::string LinkActionMessage(int id, const std::string& script, const std::string& relevance) {
    return R"({"id": )" + std::to_string(id) + R"(, "subject": "Links )" + std::to_string(id) +
           R"(", "relevance": ")" + Testing::JsonEscaped(relevance) + R"(",)" +
           R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)" +
           R"( "action": {"script": ")" + Testing::JsonEscaped(script) + R"("}})";
}

std::string LinkMessages() {
    const std::string actionFolder = cActionFolder;
    const std::string outside = "/var/opt/ZELTest/outside";
    const std::string outsideText = "/var/opt/ZELTest/outside.txt";
    const std::string createBody = "createfile until END_OF_FILE\ncreated\nEND_OF_FILE\n";
    const std::vector<std::pair<int, std::string>> scripts = {
        // The download folder is a link when the next action's downloads are moved into place.
        {99, PlantLine(outside, actionFolder + "/__Download", "download-planted")},
        {100, PrefetchBundle() + PlantLine(outsideText, "/var/opt/ZELTest/open/file/Content1.txt") +
                  "extract bundle.bin /var/opt/ZELTest/open/file\n"},
        {101, PrefetchBundle() + PlantLine(outside, "/var/opt/ZELTest/open/folder/sub") +
                  "extract bundle.bin /var/opt/ZELTest/open/folder\n"},
        {102, PrefetchBundle() + "extract bundle.bin /var/opt/ZELTest/viadest\n"},
        {103, PlantLine(outsideText, actionFolder + "/__createfile") + createBody +
                  "appendfile first line\n" +
                  PlantLine(outsideText, actionFolder + "/__appendfile") +
                  "appendfile second line\n"},
        {104, PlantLine(outside, "/var/opt/ZELTest/open/made") +
                  "folder create /var/opt/ZELTest/open/made\n" + createBody +
                  "copy __createfile /var/opt/ZELTest/open/made/Content1.txt\n"},
        // A link the administrator made is taken for the folder.
        {105, "folder create /var/opt/ZELTest/adminlink\n" + createBody +
                  "copy __createfile /var/opt/ZELTest/adminlink/Content1.txt\n"},
    };
    std::string messages;
    for (const auto& [id, script] : scripts) {
        if (!messages.empty()) messages += ", ";
        messages += LinkActionMessage(
            id, script, id == 100 ? "exists file \"/var/opt/ZELTest/download-planted\"" : "true");
    }
    return messages;
}

class ZELClientLinkTest : public ZELClientProgramTest {
protected:
    void SetUp() override {
        if (::access(cSetpriv, X_OK) != 0) GTEST_SKIP() << cSetpriv << " is not installed";
        ZELClientProgramTest::SetUp();
    }
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string bundle = work.WriteFile("bundle.bin", LinkBundle());
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", )"
            R"("messages": [)" +
            LinkMessages() + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--content",
                                 work.WriteFile("content.json", content)};
        for (const char* id : {"100", "101", "102"})
            options.makeArguments.insert(options.makeArguments.end(),
                                         {"--download", std::string(id) + ":1:" + bundle});
        return options;
    }

    std::string Test(const std::string& name) const { return varOpt.Child("ZELTest/" + name); }

    // The folders the actions work in: the user nobody may reach them, and write in "open" and
    // the two destinations below it; "outside" is private to root.
    void LayOutTheFolders() {
        fs::permissions(varOpt.Path(), fs::perms(0755));
        for (const char* folder : {"open/file", "open/folder", "outside", "real"})
            fs::create_directories(Test(folder));
        for (const char* folder : {"open", "open/file", "open/folder"})
            fs::permissions(Test(folder), fs::perms(0777));
        fs::permissions(Test("outside"), fs::perms(0700));
        std::ofstream(Test("outside.txt")) << "outside\n";
        fs::create_directory_symlink("/var/opt/ZELTest/real", Test("viadest"));
        fs::create_directories(Test("adminreal"));
        fs::create_directory_symlink("/var/opt/ZELTest/adminreal", Test("adminlink"));
        std::ofstream(Test("plant.sh")) << cPlantScript;
    }

    // What the folder outside holds, and its mode.
    std::string Outside() const {
        std::string listing;
        for (const auto& entry : fs::directory_iterator(Test("outside")))
            listing += entry.path().filename().string() + ";";
        struct stat status {};
        ::lstat(Test("outside").c_str(), &status);
        return listing + "mode " + std::to_string(status.st_mode & 07777);
    }
};

TEST_P(ZELClientLinkTest, NoActionCommandWritesThroughALinkThatAnotherUserPlanted) {
    LayOutTheFolders();
    ApplySettings({{"_ZELClient_Download_RetryMinutes", "0"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    for (int id = 99; id <= 105; ++id)
        EXPECT_TRUE(
            WaitForLog("ActionLogMessage: (action:" + std::to_string(id) + ") ending action", 240s))
            << id << "\n"
            << LogTail();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    // Nothing outside was written, made or given another mode.
    EXPECT_EQ(ReadFile(Test("outside.txt")), "outside\n") << LogTail();
    EXPECT_EQ(Outside(), "mode " + std::to_string(0700)) << LogTail();

    // "extract" names the link that stopped it; what came before the link stays.
    const std::string log = Log();
    const std::string debug = DebugLog();
    for (const char* link :
         {"/var/opt/ZELTest/open/file/Content1.txt", "/var/opt/ZELTest/open/folder/sub"}) {
        EXPECT_NE(debug.find(std::string("ExtractCommand caught FileIOError: File error "
                                         "\"SymbolicLinkInTheWay\" on \"") +
                             link + "\""),
                  std::string::npos)
            << link << "\n"
            << debug.substr(debug.size() > 6000 ? debug.size() - 6000 : 0);
    }
    EXPECT_EQ(LogCount("Command failed (Unable to extract archive file.) extract bundle.bin"), 2u)
        << LogTail();
    EXPECT_EQ(ReadFile(Test("open/folder/Content1.txt")), "from the archive\n");
    // The destination itself may be a link: the archive lands where it leads.
    EXPECT_NE(log.find("Command succeeded extract bundle.bin /var/opt/ZELTest/viadest"),
              std::string::npos)
        << LogTail();
    EXPECT_EQ(ReadFile(Test("real/Content1.txt")), "from the archive\n");
    EXPECT_EQ(ReadFile(Test("real/sub/Content2.txt")), "second\n");

    // "createfile" took the place of its link; "appendfile" refused the link at its file.
    EXPECT_NE(log.find("Command failed (Failed writing to file) appendfile second line"),
              std::string::npos)
        << LogTail();
    // "folder create" refused the link at its folder, so nothing was copied through it.
    EXPECT_NE(log.find("Command failed (Folder create of '/var/opt/ZELTest/open/made' failed "
                       "(40)) folder create /var/opt/ZELTest/open/made"),
              std::string::npos)
        << LogTail();
    // The administrator's own link is a folder to create in.
    EXPECT_NE(log.find("Command succeeded folder create /var/opt/ZELTest/adminlink"),
              std::string::npos)
        << LogTail();
    EXPECT_EQ(ReadFile(Test("adminreal/Content1.txt")), "created\n") << LogTail();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientLinkTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
