// Symbolic links that an unprivileged user plants where the running agent's actions write: the
// user nobody (setpriv, inside the agent's private folders) replaces a name with a link to a file
// or folder outside, just before the command that writes there. "extract" refuses a link at an
// entry's file or folder and names it, while its destination may itself be a link; "appendfile"
// refuses a link at its file and "folder create" one at its folder; "createfile" and the move of
// the downloads into place remove a link first. Nothing outside changes. Then a table of every
// file command against links that another user planted in the middle or at the end of its path.
#include "testing/JsonText.h"
#include "agent/client/tests/PlainArchive.h"
#include "agent/client/tests/ProgramFixture.h"

#include "testing/FolderTree.h"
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
    return Testing::PlainArchive(
        {{"Content1.txt", "from the archive\n"}, {"sub/", ""}, {"sub/Content2.txt", "second\n"}});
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

// The relay's deployment: the action site's `messages`, and the archive as the download of each
// action in `bundleActions`.
Testing::LoopbackRelayOptions LinkRelayOptions(const Testing::TemporaryFolder& work,
                                               const std::string& messages,
                                               const std::vector<int>& bundleActions) {
    const std::string bundle = work.WriteFile("bundle.bin", LinkBundle());
    Testing::LoopbackRelayOptions options = ActionSiteRelayOptions(work, messages);
    for (const int id : bundleActions)
        options.makeArguments.insert(options.makeArguments.end(),
                                     {"--download", std::to_string(id) + ":1:" + bundle});
    return options;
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
        return LinkRelayOptions(work, LinkMessages(), {100, 101, 102});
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

// Links in the middle and at the end of a path, planted by the unprivileged user 4242 itself
// (links that the user owns) in a world-writable folder, a sticky folder and the user's own home,
// all leading into a folder of root's. Each command of the table runs as an action of its own, so
// that one run of the agent carries the whole table. A command that meets such a link fails and
// names it, and nothing in root's folder is made, changed or taken away; where a command acts on
// the link itself (delete, folder delete and move of the link), it acts on the link. Root's own
// links are followed; the user's link stays the user's wherever root puts it: in a folder only
// root may write, also after an action moved it there, it is refused as before. The action's move
// of it onto another file system (a tmpfs of the agent's namespace) is refused.
constexpr uid_t cPlanter = 4242;
constexpr const char* cTest = "/var/opt/ZELTest";
constexpr const char* cVictim = "/var/opt/ZELTest/victim";
constexpr const char* cOut = "/var/opt/ZELTest/out";
// A file system of its own in the agent's namespace, and a folder there only root may write.
constexpr const char* cOtherDisk = "/var/opt/ZELTest/disk";
constexpr const char* cOtherDiskRootOnly = "/var/opt/ZELTest/disk/rootonly";
// The file "__createfile" of the action, and its "__appendfile", as the sources of copies and
// moves.
const std::string cSeed = "createfile until END_OF_FILE\nseed\nEND_OF_FILE\n";
const std::string cAppended = "appendfile moved\n";

// One row: the action's script, its last command (as the log shows it), and the file error that
// fails it with the location named, or nothing for a command that succeeds.
struct LinkRow {
    int id;
    std::string script;
    std::string command;
    std::string error;
    std::string named;
    bool extract = false;
    // The failure text of a command refused before any file error (error and named empty).
    std::string refusal = {};
};

std::string Under(const std::string& folder, const std::string& name) {
    return std::string(cTest) + "/" + folder + "/" + name;
}

// The rows for the folder `kind` of /var/opt/ZELTest, whose link "mid" leads to root's folder and
// whose "end-" links lead to names in it.
void AddKindRows(const std::string& kind, int& id, std::vector<LinkRow>& rows) {
    const std::string mid = Under(kind, "mid");
    const std::string out = cOut;
    const auto end = [&](const std::string& name) { return Under(kind, "end-" + name); };
    const auto row = [&](const std::string& before, const std::string& command,
                         const std::string& error, const std::string& named, bool extract = false) {
        rows.push_back({id++, before + command + "\n", command, error, named, extract});
    };
    const std::string link = "SymbolicLinkInTheWay";
    row(cSeed, "copy __createfile " + mid + "/copied-" + kind + ".txt", link, mid);
    row(cSeed, "copy __createfile " + end("copy"), "FileExistsError", end("copy"));
    row("", "copy " + mid + "/secret.txt " + out + "/secret-mid-" + kind + ".txt", link, mid);
    row("", "copy " + end("src") + " " + out + "/secret-end-" + kind + ".txt", link, end("src"));
    row(cAppended, "move __appendfile " + mid + "/moved-" + kind + ".conf", link, mid);
    row(cAppended, "move __appendfile " + end("move"), "FileFoundError", end("move"));
    row("", "move " + mid + "/take-" + kind + ".txt " + out + "/take-" + kind + ".txt", link, mid);
    row("", "move " + end("take") + " " + out + "/took-end-" + kind, "", "");
    row("", "delete " + mid + "/keep-" + kind + ".txt", link, mid);
    row("", "delete " + end("del"), "", "");
    row("", "folder create " + mid + "/made-" + kind + "/sub", link, mid);
    row("", "folder create " + end("mk"), link, end("mk"));
    row("", "folder delete " + mid + "/tree-" + kind, link, mid);
    row("", "folder delete " + end("tree"), "", "");
    row(PrefetchBundle(), "extract bundle.bin " + mid + "/unpacked-" + kind, link, mid, true);
    row(PrefetchBundle(), "extract bundle.bin " + end("x"), link, end("x"), true);
}

std::string DownloadURL(int id) {
    return "http://127.0.0.1:{port number of selected server}/tnmirror/downloads/" +
           std::to_string(id) + "/1";
}

std::vector<LinkRow> LinkRows() {
    std::vector<LinkRow> rows;
    int id = 200;
    for (const char* kind : {"world", "sticky", "home"})
        AddKindRows(kind, id, rows);
    // Root's own link in the sticky folder, and a link of the user's in a folder only root writes
    // (root moved it there).
    rows.push_back({id++,
                    cSeed + "copy __createfile " + Under("sticky", "rootlink/through.txt") + "\n",
                    "copy __createfile " + Under("sticky", "rootlink/through.txt"), "", ""});
    const std::string userLink = Under("rootonly", "userlink");
    rows.push_back({id++, "folder create " + userLink + "/made/sub\n",
                    "folder create " + userLink + "/made/sub", "SymbolicLinkInTheWay", userLink});
    rows.push_back({id++, "delete " + userLink + "/gone.txt\n", "delete " + userLink + "/gone.txt",
                    "SymbolicLinkInTheWay", userLink});
    // The user's link moved by root into root's folder, on the same file system and onto
    // another, and then used.
    // The action's move refuses to go to another file system; the file layer would copy the link
    // there, and the copy keeps the user's ownership.
    const std::string movedHere = std::string(cOut) + "/moved-here";
    rows.push_back({id++,
                    "move " + Under("world", "moved-here") + " " + movedHere + "\nfolder create " +
                        movedHere + "/pwned\n",
                    "folder create " + movedHere + "/pwned", "SymbolicLinkInTheWay", movedHere});
    const std::string movedThere = std::string(cOtherDiskRootOnly) + "/moved-there";
    const std::string moveThere = "move " + Under("world", "moved-there") + " " + movedThere;
    rows.push_back({id++,
                    std::string("wait /bin/mkdir -m 0755 ") + cOtherDiskRootOnly + "\n" +
                        moveThere + "\nfolder create " + movedThere + "/pwned\n",
                    moveThere, "", "", false,
                    "Move failed, you can not move across volumes:  Use copy and delete"});
    // Root's own link at the end, in the world-writable folder.
    rows.push_back({id++,
                    PrefetchBundle() + "extract bundle.bin " + Under("world", "rootend") + "\n",
                    "extract bundle.bin " + Under("world", "rootend"), "", "", true});
    // "download now as": the user's link at the file is replaced by the download; the user's link
    // in place of the download folder (whose folder the user was let write) stops it.
    const std::string downloads = std::string(cActionFolder) + "/__Download";
    const std::string plantAtFile = "wait /bin/sh -c \"/bin/chmod 0777 " + downloads +
                                    " && /bin/ln -s " + cVictim + "/fetched-end.bin " + downloads +
                                    "/fetched-end.bin && /bin/chown -h 4242:4242 " + downloads +
                                    "/fetched-end.bin\"\n";
    const int atFile = id++;
    rows.push_back({atFile,
                    plantAtFile + "download now as fetched-end.bin " + DownloadURL(atFile) +
                        "\ncopy __Download/fetched-end.bin " + cOut + "/fetched-end.bin\n",
                    "copy __Download/fetched-end.bin " + std::string(cOut) + "/fetched-end.bin", "",
                    ""});
    const std::string plantFolder = "wait /bin/sh -c \"/bin/chmod 0777 " +
                                    std::string(cActionFolder) + " && /bin/rm -rf " + downloads +
                                    " && /bin/ln -s " + cVictim + " " + downloads +
                                    " && /bin/chown -h 4242:4242 " + downloads + "\"\n";
    const int atFolder = id++;
    rows.push_back({atFolder,
                    plantFolder + "download now as fetched-mid.bin " + DownloadURL(atFolder) + "\n",
                    "download now as fetched-mid.bin " + DownloadURL(atFolder),
                    "SymbolicLinkInTheWay", downloads});
    return rows;
}

class ZELClientPathLinkTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::vector<LinkRow> rows = LinkRows();
        std::string messages;
        std::vector<int> bundles;
        for (const LinkRow& row : rows) {
            if (!messages.empty()) messages += ", ";
            messages += LinkActionMessage(row.id, row.script, "true");
            if (row.extract) bundles.push_back(row.id);
        }
        Testing::LoopbackRelayOptions options = LinkRelayOptions(work, messages, bundles);
        // The two "download now as" rows, the last of the table, fetch the archive too.
        for (const int id : {rows[rows.size() - 2].id, rows.back().id})
            options.makeArguments.insert(
                options.makeArguments.end(),
                {"--download", std::to_string(id) + ":1:" + work.Child("bundle.bin")});
        return options;
    }

    std::string Test(const std::string& name) const { return varOpt.Child("ZELTest/" + name); }

    void Folder(const std::string& name, fs::perms mode, uid_t owner = 0) {
        fs::create_directories(Test(name));
        fs::permissions(Test(name), mode);
        ASSERT_EQ(::chown(Test(name).c_str(), owner, owner), 0) << name;
    }
    void File(const std::string& name, const std::string& text) {
        std::ofstream(Test(name)) << text;
    }
    // A link of root's at `name` to `target`.
    void RootLink(const std::string& target, const std::string& name) {
        fs::create_symlink(target, Test(name));
    }
    // A link at `name` to `target` that the user 4242 makes, when PlantTheUsersLinks runs.
    void Planted(const std::string& target, const std::string& name) {
        usersLinks_.insert(usersLinks_.end(), {target, Test(name)});
    }
    // The user 4242 makes every link that Planted named, in one run of setpriv.
    void PlantTheUsersLinks() {
        std::vector<std::string> command = {
            cSetpriv,
            "--reuid=" + std::to_string(cPlanter),
            "--regid=" + std::to_string(cPlanter),
            "--clear-groups",
            "/bin/sh",
            "-c",
            "while [ $# -gt 0 ]; do /bin/ln -s \"$1\" \"$2\" || exit 1; shift 2; done",
            "plant"};
        command.insert(command.end(), usersLinks_.begin(), usersLinks_.end());
        const int status = Testing::RunProgram(command, Environment(), output, 60s);
        ASSERT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    }

    // Root's folder with what the rows aim at; the three folders the user may write in, with the
    // user's links; the folders where allowed links lead.
    void LayOutTheFolders() {
        fs::permissions(varOpt.Path(), fs::perms(0755));
        Folder("", fs::perms(0755));
        Folder("victim", fs::perms(0755));
        File("victim/secret.txt", "secret\n");
        Folder("out", fs::perms(0755));
        Folder("allowed", fs::perms(0755));
        File("allowed/gone.txt", "to go\n");
        Folder("allowed/landing", fs::perms(0755));
        Folder("rootonly", fs::perms(0755));
        Folder("disk", fs::perms(0755));
        Folder("world", fs::perms(0777));
        Folder("sticky", fs::perms(01777));
        Folder("home", fs::perms(0755), cPlanter);
        Planted(std::string(cTest) + "/allowed", "world/userlink");
        RootLink(std::string(cTest) + "/allowed", "sticky/rootlink");
        RootLink(std::string(cTest) + "/allowed/landing", "world/rootend");
        const std::string victim = cVictim;
        Planted(victim, "world/moved-here");
        Planted(victim, "world/moved-there");
        for (const std::string kind : {"world", "sticky", "home"}) {
            for (const std::string name : {"keep", "take", "keep-end", "take-end"})
                File("victim/" + name + "-" + kind + ".txt", name + "\n");
            for (const std::string name : {"tree", "tree-end"}) {
                Folder("victim/" + name + "-" + kind, fs::perms(0755));
                File("victim/" + name + "-" + kind + "/inner.txt", "inner\n");
            }
            Planted(victim, kind + "/mid");
            Planted(victim + "/copied-end-" + kind + ".txt", kind + "/end-copy");
            Planted(victim + "/secret.txt", kind + "/end-src");
            Planted(victim + "/moved-end-" + kind + ".conf", kind + "/end-move");
            Planted(victim + "/take-end-" + kind + ".txt", kind + "/end-take");
            Planted(victim + "/keep-end-" + kind + ".txt", kind + "/end-del");
            Planted(victim + "/made-end-" + kind, kind + "/end-mk");
            Planted(victim + "/tree-end-" + kind, kind + "/end-tree");
            Planted(victim, kind + "/end-x");
        }
        PlantTheUsersLinks();
        // Root puts the user's link in root's own folder.
        fs::rename(Test("world/userlink"), Test("rootonly/userlink"));
    }

    std::vector<std::string> usersLinks_;

    // What the debug log holds from the start of action `id` to its end.
    static std::string DebugOfAction(const std::string& debug, int id) {
        const std::string action = "ActionLogMessage: (action:" + std::to_string(id) + ") ";
        const std::size_t start = debug.find(action + "starting action");
        if (start == std::string::npos) return "";
        const std::size_t end = debug.find(action + "ending action", start);
        return debug.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    // The log lines of the row's command.
    std::string LinesOf(const std::string& log, const LinkRow& row) const {
        const std::string tail = row.command + " (action:" + std::to_string(row.id) + ")";
        std::string lines;
        for (std::size_t at = log.find(tail); at != std::string::npos;
             at = log.find(tail, at + tail.size())) {
            const std::size_t start = log.rfind('\n', at);
            lines += log.substr(start == std::string::npos ? 0 : start + 1,
                                at + tail.size() - (start == std::string::npos ? 0 : start + 1)) +
                     "\n";
        }
        return lines;
    }
};

TEST_P(ZELClientPathLinkTest, ALinkOfAnotherUserOnThePathStopsEveryFileCommandAndRootsOwnLead) {
    LayOutTheFolders();
    if (HasFatalFailure()) return;
    const std::string victimBefore = Testing::FolderTree(Test("victim"));
    ApplySettings({{"_ZELClient_Download_RetryMinutes", "0"}});
    // The other file system, with a folder on it that only root may write.
    Testing::ChildProcess agent(
        Command({"-noservice"}, false, {"--small-disk", cOtherDisk, "1048576"}), Environment(),
        output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    const std::vector<LinkRow> rows = LinkRows();
    EXPECT_TRUE(WaitForLog(
        "ActionLogMessage: (action:" + std::to_string(rows.back().id) + ") ending action", 600s))
        << LogTail();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    // Nothing in root's folder was made, changed or taken away.
    EXPECT_EQ(Testing::FolderTree(Test("victim")), victimBefore);
    // What the commands that act on a link itself did, and what the followed links led to.
    EXPECT_EQ(Testing::FolderTree(Test("out")),
              "fetched-end.bin 33188 0 " + LinkBundle() +
                  "\n"
                  "moved-here 41471 4242 -> /var/opt/ZELTest/victim\n"
                  "took-end-home 41471 4242 -> /var/opt/ZELTest/victim/take-end-home.txt\n"
                  "took-end-sticky 41471 4242 -> /var/opt/ZELTest/victim/take-end-sticky.txt\n"
                  "took-end-world 41471 4242 -> /var/opt/ZELTest/victim/take-end-world.txt\n");
    EXPECT_EQ(Testing::FolderTree(Test("allowed")),
              "gone.txt 33188 0 to go\n\n"
              "landing 16877 0\n"
              "landing/Content1.txt 33188 0 from the archive\n\n"
              "landing/sub 16877 0\n"
              "landing/sub/Content2.txt 33188 0 second\n\n"
              "through.txt 33188 0 seed\n\n");
    EXPECT_TRUE(fs::is_symlink(Test("world/moved-there")));
    for (const std::string kind : {"world", "sticky", "home"})
        for (const char* gone : {"end-take", "end-del", "end-tree"})
            EXPECT_FALSE(fs::is_symlink(Test(kind + "/" + gone))) << kind << "/" << gone;

    const std::string log = Log();
    const std::string debug = DebugLog();
    for (const LinkRow& row : rows) {
        const std::string lines = LinesOf(log, row);
        if (!row.refusal.empty()) {
            EXPECT_NE(lines.find("Command failed (" + row.refusal + ")"), std::string::npos)
                << row.id << " " << row.command << "\n"
                << lines;
            continue;
        }
        if (row.error.empty()) {
            EXPECT_NE(lines.find("Command succeeded"), std::string::npos)
                << row.id << " " << row.command << "\n"
                << lines;
            continue;
        }
        EXPECT_NE(lines.find("Command failed ("), std::string::npos)
            << row.id << " " << row.command << "\n"
            << lines;
        // The error that stopped it, with the link it names, in what the action's run wrote to the
        // debug log.
        EXPECT_NE(DebugOfAction(debug, row.id)
                      .find("File error \"" + row.error + "\" on \"" + row.named + "\""),
                  std::string::npos)
            << row.id << " " << row.command << "\n"
            << lines;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPathLinkTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
