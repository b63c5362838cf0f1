// The user interfaces' working folders in the shared temporary folder: links planted where the
// agent's folders belong are removed, never followed, so the files they point at survive; the
// folders are the agent's (0755) and each session's the user's (0700).
#include "agent/ui/manager/UISessionFolders.h"

#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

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
    PrepareSessionBaseDirectory(shared + "/ZEL/ClientUI", true);
    ExpectVictimIntact();
    EXPECT_FALSE(Exists(victim + "/ClientUI"));
    EXPECT_TRUE(S_ISDIR(ModeOf(shared + "/ZEL")));
    EXPECT_EQ(ModeOf(shared + "/ZEL") & 07777, 0755u);
    EXPECT_EQ(ModeOf(shared + "/ZEL/ClientUI") & 07777, 0755u);
}

TEST_F(UISessionFoldersTest, ALinkInPlaceOfTheBaseOrInsideItIsRemovedNotFollowed) {
    ::mkdir((shared + "/ZEL").c_str(), 0755);
    ASSERT_EQ(::symlink(victim.c_str(), (shared + "/ZEL/ClientUI").c_str()), 0);
    PrepareSessionBaseDirectory(shared + "/ZEL/ClientUI", true);
    ExpectVictimIntact();
    EXPECT_TRUE(S_ISDIR(ModeOf(shared + "/ZEL/ClientUI")));

    // A real base folder holding links and files of its own: emptied, the victim untouched.
    const std::string base = shared + "/ZEL/ClientUI";
    ::mkdir((base + "/.7_someone").c_str(), 0700);
    ASSERT_EQ(::symlink(victim.c_str(), (base + "/.7_someone/link").c_str()), 0);
    ASSERT_EQ(::symlink((victim + "/Content1.txt").c_str(), (base + "/file").c_str()), 0);
    std::ofstream(base + "/old.txt") << "old";
    PrepareSessionBaseDirectory(base, true);
    ExpectVictimIntact();
    EXPECT_FALSE(Exists(base + "/old.txt"));
    EXPECT_FALSE(Exists(base + "/.7_someone"));
}

TEST_F(UISessionFoldersTest, AParentOthersMayWriteIsMadeAnew) {
    const std::string parent = shared + "/ZEL";
    ::mkdir(parent.c_str(), 0777);
    ::chmod(parent.c_str(), 0777);
    std::ofstream(parent + "/planted") << "x";
    PrepareSessionBaseDirectory(parent + "/ClientUI", true);
    EXPECT_EQ(ModeOf(parent) & 07777, 0755u);
    EXPECT_FALSE(Exists(parent + "/planted"));
}

TEST_F(UISessionFoldersTest, AFolderGivenBySettingGetsItsParentsMade) {
    const std::string base = folder.Path() + "/a/b/ClientUI";
    PrepareSessionBaseDirectory(base, false);
    EXPECT_TRUE(S_ISDIR(ModeOf(base)));
    std::ofstream(base + "/old.txt") << "old";
    PrepareSessionBaseDirectory(base, false);
    EXPECT_FALSE(Exists(base + "/old.txt"));
}

TEST_F(UISessionFoldersTest, TheSessionFolderIsTheUsersAndNoLink) {
    const std::string base = shared + "/ClientUI";
    ::mkdir(base.c_str(), 0755);
    const std::string session = base + "/.7_someone";
    ASSERT_EQ(::symlink(victim.c_str(), session.c_str()), 0);
    EXPECT_EQ(PrepareSessionFolder(base, 7, "someone", ::geteuid(), ::getegid()), session);
    ExpectVictimIntact();
    EXPECT_TRUE(S_ISDIR(ModeOf(session)));
    EXPECT_EQ(ModeOf(session) & 07777, 0700u);
    // Kept as it is at the next start.
    std::ofstream(session + "/work.txt") << "w";
    PrepareSessionFolder(base, 7, "someone", ::geteuid(), ::getegid());
    EXPECT_TRUE(Exists(session + "/work.txt"));
    // A name never leads elsewhere.
    EXPECT_EQ(PrepareSessionFolder(base, 8, "../x", ::geteuid(), ::getegid()), base + "/.8_.._x");
}

TEST_F(UISessionFoldersTest, DeletingNothingIsNoError) {
    EXPECT_NO_THROW(DeleteWithoutFollowingLinks(folder.Path() + "/none"));
}

} // namespace
