// The user interfaces' working folders in the shared temporary folder: links planted where the
// agent's folders belong are removed, never followed, so the files they point at survive; the
// folders are the agent's (0755) and each session's the user's (0700). A folder another user
// holds and keeps filling, where the agent's belongs or inside it, is set aside and removed
// without stopping the start, and nothing piles up beside the agent's folder.
#include "agent/ui/manager/UISessionFolders.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode;
}

constexpr uid_t cOtherUser = 4242;

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A folder of uid 4242 at `path` with a file and a folder of files in it, and a process of that
// user that keeps adding files to both from inside it, as a local user who wants the folder kept
// would; ended by its process id.
class HeldFolder {
public:
    HeldFolder(const std::string& path, mode_t mode) {
        ::mkdir(path.c_str(), mode);
        ::mkdir((path + "/sub").c_str(), 0755);
        std::ofstream(path + "/Content1.txt") << "held";
        for (const char* entry : {"", "/sub", "/Content1.txt"})
            if (::chown((path + entry).c_str(), cOtherUser, cOtherUser) != 0) return;
        ::chmod(path.c_str(), mode);
        pid_ = ::fork();
        if (pid_ == 0) Fill(path);
        // Under way once its first file is there.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::access((path + "/sub/f0").c_str(), F_OK) != 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~HeldFolder() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

private:
    [[noreturn]] static void Fill(const std::string& path) {
        if (::chdir(path.c_str()) != 0 || ::setgroups(0, nullptr) != 0 ||
            ::setresgid(cOtherUser, cOtherUser, cOtherUser) != 0 ||
            ::setresuid(cOtherUser, cOtherUser, cOtherUser) != 0)
            ::_exit(1);
        char name[] = "sub/f0";
        for (;;) {
            for (char digit = '0'; digit <= '9'; ++digit) {
                name[5] = digit;
                for (const char* file : {name, name + 4}) {
                    const int descriptor = ::open(file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                    if (descriptor >= 0) ::close(descriptor);
                }
            }
        }
    }

    pid_t pid_ = -1;
};

class UISessionFoldersTest : public ::testing::Test {
protected:
    UISessionFoldersTest() {
        victim = folder.Path() + "/victim";
        ::mkdir(victim.c_str(), 0755);
        std::ofstream(victim + "/Content1.txt") << "keep";
        ::mkdir((victim + "/inner").c_str(), 0755);
        std::ofstream(victim + "/inner/Content2.txt") << "keep";
        shared = folder.Path() + "/tmp";
        ::mkdir(shared.c_str(), 01777);
    }

    void ExpectVictimIntact() {
        EXPECT_TRUE(Exists(victim + "/Content1.txt"));
        EXPECT_TRUE(Exists(victim + "/inner/Content2.txt"));
    }

    Testing::TemporaryFolder folder;
    std::string victim;
    std::string shared;
};

TEST_F(UISessionFoldersTest, ALinkInPlaceOfTheParentIsRemovedNotFollowed) {
    ASSERT_EQ(::symlink(victim.c_str(), (shared + "/ZEL").c_str()), 0);
    SessionBaseFolder::Prepare(shared + "/ZEL/ClientUI", true);
    ExpectVictimIntact();
    EXPECT_FALSE(Exists(victim + "/ClientUI"));
    EXPECT_TRUE(S_ISDIR(ModeOf(shared + "/ZEL")));
    EXPECT_EQ(ModeOf(shared + "/ZEL") & 07777, 0755u);
    EXPECT_EQ(ModeOf(shared + "/ZEL/ClientUI") & 07777, 0755u);
}

TEST_F(UISessionFoldersTest, ALinkInPlaceOfTheBaseOrInsideItIsRemovedNotFollowed) {
    ::mkdir((shared + "/ZEL").c_str(), 0755);
    ASSERT_EQ(::symlink(victim.c_str(), (shared + "/ZEL/ClientUI").c_str()), 0);
    SessionBaseFolder::Prepare(shared + "/ZEL/ClientUI", true);
    ExpectVictimIntact();
    EXPECT_TRUE(S_ISDIR(ModeOf(shared + "/ZEL/ClientUI")));

    // A real base folder holding links and files of its own: emptied, the victim untouched.
    const std::string base = shared + "/ZEL/ClientUI";
    ::mkdir((base + "/.7_someone").c_str(), 0700);
    ASSERT_EQ(::symlink(victim.c_str(), (base + "/.7_someone/link").c_str()), 0);
    ASSERT_EQ(::symlink((victim + "/Content1.txt").c_str(), (base + "/file").c_str()), 0);
    std::ofstream(base + "/old.txt") << "old";
    SessionBaseFolder::Prepare(base, true);
    ExpectVictimIntact();
    EXPECT_FALSE(Exists(base + "/old.txt"));
    EXPECT_FALSE(Exists(base + "/.7_someone"));
}

TEST_F(UISessionFoldersTest, AParentOthersMayWriteIsMadeAnew) {
    const std::string parent = shared + "/ZEL";
    ::mkdir(parent.c_str(), 0777);
    ::chmod(parent.c_str(), 0777);
    std::ofstream(parent + "/planted") << "x";
    SessionBaseFolder::Prepare(parent + "/ClientUI", true);
    EXPECT_EQ(ModeOf(parent) & 07777, 0755u);
    EXPECT_FALSE(Exists(parent + "/planted"));
}

TEST_F(UISessionFoldersTest, AFolderGivenBySettingGetsItsParentsMade) {
    const std::string base = folder.Path() + "/a/b/ClientUI";
    SessionBaseFolder::Prepare(base, false);
    EXPECT_TRUE(S_ISDIR(ModeOf(base)));
    std::ofstream(base + "/old.txt") << "old";
    SessionBaseFolder::Prepare(base, false);
    EXPECT_FALSE(Exists(base + "/old.txt"));
}

TEST_F(UISessionFoldersTest, TheSessionFolderIsTheUsersAndNoLink) {
    const std::string base = shared + "/ClientUI";
    const SessionBaseFolder held = SessionBaseFolder::Prepare(base, false);
    const std::string session = base + "/.7_someone";
    ASSERT_EQ(::symlink(victim.c_str(), session.c_str()), 0);
    EXPECT_EQ(held.PrepareSessionFolder(7, "someone", ::geteuid(), ::getegid()), session);
    ExpectVictimIntact();
    EXPECT_TRUE(S_ISDIR(ModeOf(session)));
    EXPECT_EQ(ModeOf(session) & 07777, 0700u);
    // Kept as it is at the next start.
    std::ofstream(session + "/work.txt") << "w";
    held.PrepareSessionFolder(7, "someone", ::geteuid(), ::getegid());
    EXPECT_TRUE(Exists(session + "/work.txt"));
    // A name never leads elsewhere.
    EXPECT_EQ(held.PrepareSessionFolder(8, "../x", ::geteuid(), ::getegid()), base + "/.8_.._x");
    // Nothing is left beside them.
    EXPECT_EQ(Entries(base), (std::set<std::string>{".7_someone", ".8_.._x"}));
}

// The base folder's parent is another user's, who renames the agent's base folder away and puts
// a link to a folder of root's in its place, even one that holds an entry named like the next
// session's folder: the next session's folder is made in the held base folder, wherever it now
// is, and nothing through the link is removed or made.
TEST_F(UISessionFoldersTest, TheSessionFolderIsMadeInTheHeldBaseFolderNotWhereItsPathLeads) {
    const std::string parent = shared + "/pub";
    ::mkdir(parent.c_str(), 0755);
    const std::string base = parent + "/ClientUI";
    const SessionBaseFolder held = SessionBaseFolder::Prepare(base, false);
    std::ofstream(victim + "/.9_someone") << "root's";
    ASSERT_EQ(::rename(base.c_str(), (parent + "/old").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), base.c_str()), 0);

    held.PrepareSessionFolder(9, "someone", ::geteuid(), ::getegid());
    ExpectVictimIntact();
    EXPECT_EQ(ReadFileText(victim + "/.9_someone"), "root's");
    EXPECT_EQ(Entries(victim), (std::set<std::string>{".9_someone", "Content1.txt", "inner"}));
    EXPECT_TRUE(S_ISDIR(ModeOf(parent + "/old/.9_someone")));
    EXPECT_EQ(ModeOf(parent + "/old/.9_someone") & 07777, 0700u);
}

// Asides are made under names of their own each time and removed once nothing holds them; an
// entry that merely looks like one (another user's) is not the agent's to remove.
TEST_F(UISessionFoldersTest, AsidesGetNamesOfTheirOwnAndOnlyTheAgentsAreRemoved) {
    const std::string parent = shared + "/ZEL";
    const std::string base = parent + "/ClientUI";
    // An earlier start's aside that was left behind, and another one's look-alike.
    const std::string earlier = shared + "/ZEL.aside.0011223344556677";
    ASSERT_EQ(::mkdir(earlier.c_str(), 0700), 0);
    ::mkdir((earlier + "/ZEL").c_str(), 0755);
    std::ofstream(earlier + "/ZEL/old.txt") << "old";
    ASSERT_EQ(::symlink(victim.c_str(), (earlier + "/ZEL/link").c_str()), 0);
    const std::string lookalike = shared + "/ZEL.aside.someone";
    ASSERT_EQ(::mkdir(lookalike.c_str(), 0755), 0);

    // Whatever stands in the folder's place goes into a new aside, which goes too.
    ::mkdir(parent.c_str(), 0777);
    ::chmod(parent.c_str(), 0777);
    SessionBaseFolder::Prepare(base, true);
    ExpectVictimIntact();
    EXPECT_EQ(Entries(shared), (std::set<std::string>{"ZEL", "ZEL.aside.someone"}));
    // The same at a later start, where the folder is kept.
    ASSERT_EQ(::mkdir(earlier.c_str(), 0700), 0);
    SessionBaseFolder::Prepare(base, true);
    EXPECT_EQ(Entries(shared), (std::set<std::string>{"ZEL", "ZEL.aside.someone"}));
}

// Where the held folder is, and what else stands beside the agent's folder from before.
TEST_F(UISessionFoldersTest, AFolderAnotherUserHoldsAndKeepsFillingNeverStopsTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string parent = shared + "/ZEL";
    const std::string base = parent + "/ClientUI";
    const std::string aside = shared + "/ZEL.aside.0011223344556677";
    struct Case {
        const char* what;
        bool heldParent;  // else a session's folder inside the base is held
        int earlierAside; // 0 none, 1 one holding a link to the victim, 2 one held too
    };
    const Case cases[] = {
        {"the parent", true, 0},
        {"the parent, an earlier aside holding a link", true, 1},
        {"the parent, an earlier aside held too", true, 2},
        {"a session's folder in the base", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(parent);
        std::filesystem::remove_all(aside);
        if (!c.heldParent) SessionBaseFolder::Prepare(base, true);
        if (c.earlierAside != 0) {
            ASSERT_EQ(::mkdir(aside.c_str(), 0700), 0);
        }
        if (c.earlierAside == 1) {
            ASSERT_EQ(::symlink(victim.c_str(), (aside + "/ZEL").c_str()), 0);
        }
        std::unique_ptr<HeldFolder> earlier;
        if (c.earlierAside == 2) earlier = std::make_unique<HeldFolder>(aside + "/ZEL", 0755);
        const HeldFolder held(c.heldParent ? parent : base + "/.7_someone", 0700);

        EXPECT_NO_THROW(SessionBaseFolder::Prepare(base, true));
        for (const std::string& folder : {parent, base}) {
            struct stat info {};
            ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << folder;
            EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
            EXPECT_EQ(info.st_uid, ::geteuid()) << folder;
            EXPECT_EQ(info.st_mode & 07777, 0755u) << folder;
        }
        EXPECT_TRUE(Entries(base).empty());
        EXPECT_EQ(Entries(shared), std::set<std::string>{"ZEL"});
        ExpectVictimIntact();
    }
}

// A user who works deeper inside what was set aside keeps the aside while they go on, but the
// folder is made all the same, and the aside goes at the first start after they stopped.
TEST_F(UISessionFoldersTest, AnAsideThatCannotGoYetStopsNothingAndGoesLater) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string parent = shared + "/ZEL";
    const std::string base = parent + "/ClientUI";
    ::mkdir(parent.c_str(), 0777);
    ::chmod(parent.c_str(), 0777);
    {
        const HeldFolder held(parent + "/deeper", 0755);
        EXPECT_NO_THROW(SessionBaseFolder::Prepare(base, true));
        EXPECT_TRUE(S_ISDIR(ModeOf(base)));
        // The aside stays or goes as the race with the user falls out; nothing else is there.
        EXPECT_LE(Entries(shared).size(), 2u);
    }
    EXPECT_NO_THROW(SessionBaseFolder::Prepare(base, true));
    EXPECT_EQ(Entries(shared), std::set<std::string>{"ZEL"});
}

// The only failures left are those no folder can be made past: answered as text, not thrown.
TEST_F(UISessionFoldersTest, AFolderThatCannotBeMadeIsAnswered) {
    std::ofstream(folder.Path() + "/file") << "x";
    const std::string base = folder.Path() + "/file/ClientUI";
    SessionBaseFolder made;
    const std::string failure = TryToPrepareSessionBaseDirectory(base, false, made);
    EXPECT_NE(failure.find(folder.Path() + "/file"), std::string::npos) << failure;
    EXPECT_FALSE(made.IsOpen());
    EXPECT_EQ(TryToPrepareSessionBaseDirectory(folder.Path() + "/made/ClientUI", false, made), "");
    EXPECT_TRUE(made.IsOpen());
    EXPECT_TRUE(S_ISDIR(ModeOf(folder.Path() + "/made/ClientUI")));
}

} // namespace
