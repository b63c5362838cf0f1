// The status properties of filesystem objects, end to end under the C and C.UTF-8 locales, and
// the owner and group lookups with user and group databases of the test's own.
#include "files/inspectors/objects/FilesystemObjectProperties.h"

#include "files/inspectors/objects/tests/AccountFakes.h"
#include "files/inspectors/objects/tests/FileAnswers.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using fileanswers::AnswerIn;
using fileanswers::Case;

FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

void SetModificationSecond(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// @/f (0640, setgid), @/d (0755), @/link to f, @/dangling, @/future dated 2040-01-01.
class Tree {
public:
    Tree() {
        folder.WriteFile("f", "twelve bytes");
        ::chmod(folder.Child("f").c_str(), 02640);
        std::filesystem::create_directory(folder.Child("d"));
        ::chmod(folder.Child("d").c_str(), 0755);
        std::filesystem::create_symlink(folder.Child("f"), folder.Child("link"));
        std::filesystem::create_symlink(folder.Child("nowhere"), folder.Child("dangling"));
        folder.WriteFile("future", "");
        SetModificationSecond(folder.Child("future"), 2208988800); // 2040-01-01 00:00:00 UTC
        SetModificationSecond(folder.Child("f"), 1000000000);
    }
    const std::string& Path() const { return folder.Path(); }

private:
    Testing::TemporaryFolder folder;
};

const Case properties[] = {
    // A link made as a file describes its target and keeps its own name.
    {"name of file \"@/link\"", "link"},
    {"modification time of file \"@/link\" = modification time of file \"@/f\"", "True"},
    {"modification time of file \"@/f\" = time \"Sun, 09 Sep 2001 01:46:40 +0000\"", "True"},
    {"mode of file \"@/link\" as string", "rw-r-S---"},
    {"uid of file \"@/link\" = uid of file \"@/f\"", "True"},
    // Times are whole seconds, beyond 2038 too.
    {"modification time of file \"@/future\" = time \"Sun, 01 Jan 2040 00:00:00 +0000\"", "True"},
    {"accessed time of file \"@/future\" = time \"Sun, 01 Jan 2040 00:00:00 +0000\"", "True"},
    {"change time of file \"@/f\" > time \"01 Jan 2020 00:00:00 +0000\"", "True"},
    // A 0755 folder.
    {"user mask of folder \"@/d\"", "7"},
    {"group mask of folder \"@/d\"", "5"},
    {"other mask of folder \"@/d\"", "5"},
    {"other write of folder \"@/d\"", "False"},
    {"other read of folder \"@/d\"", "True"},
    {"user write of folder \"@/d\"", "True"},
    {"group write of folder \"@/d\"", "False"},
    {"group execute of folder \"@/d\"", "True"},
    {"setuid of folder \"@/d\"", "False"},
    // 02640: setgid, rw- r-- ---.
    {"setgid of file \"@/f\"", "True"},
    {"setuid of file \"@/f\"", "False"},
    {"user read of file \"@/f\"", "True"},
    {"user execute of file \"@/f\"", "False"},
    {"group read of file \"@/f\"", "True"},
    {"other read of file \"@/f\"", "False"},
    {"other execute of file \"@/f\"", "False"},
    {"link count of file \"@/f\"", "1"},
    {"link count of folder \"@/d\"", "2"},
    {"has extended acl of file \"@/f\"", "False"},
    {"has extended acl of folder \"@/d\"", "False"},
};

class StatusProperties : public fileanswers::LocaleTable<Tree> {};
TEST_P(StatusProperties, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}
INSTANTIATE_TEST_SUITE_P(Files, StatusProperties, fileanswers::InEveryLocale(properties));

class StatusPropertiesTest : public testing::Test {
protected:
    Testing::TemporaryFolder folder;
};

TEST_F(StatusPropertiesTest, ADirectoryModeKeepsItsTypeBits) {
    std::filesystem::create_directory(folder.Child("d"));
    ::chmod(folder.Child("d").c_str(), 0755);
    const filesystem_object d(LocationOf(folder.Child("d")));
    EXPECT_EQ(Mode(Of{}, d).Word(), 0x41EDu);
}

TEST_F(StatusPropertiesTest, TheOwnerAndGroupAreTheProcesses) {
    folder.WriteFile("f", "");
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    EXPECT_EQ(AnswerIn(folder.Path(), "uid of file \"@/f\""), uid);
    EXPECT_EQ(AnswerIn(folder.Path(), "gid of file \"@/f\""), gid);
    EXPECT_EQ(AnswerIn(folder.Path(), "exists user name of file \"@/f\""), "True");
    EXPECT_EQ(AnswerIn(folder.Path(), "exists group name of file \"@/f\""), "True");
}

// An object made where nothing is (allowed when it need not exist) has no status properties.
TEST_F(StatusPropertiesTest, NothingThereHasNoStatusButTheACLFlag) {
    const filesystem_object absent(false, LocationOf(folder.Child("missing")));
    ASSERT_EQ(absent.Info().State(), FileStats::nothing);
    const std::vector<std::function<void()>> getters = {
        [&] { ModificationTime(Of{}, absent); },
        [&] { AccessedTime(Of{}, absent); },
        [&] { ChangeTime(Of{}, absent); },
        [&] { UserName(Of{}, absent); },
        [&] { GroupName(Of{}, absent); },
        [&] { UID(Of{}, absent); },
        [&] { GID(Of{}, absent); },
        [&] { Mode(Of{}, absent); },
        [&] { UserRead(Of{}, absent); },
        [&] { OtherExecute(Of{}, absent); },
        [&] { SetUID(Of{}, absent); },
        [&] { SetGID(Of{}, absent); },
        [&] { UserMask(Of{}, absent); },
        [&] { GroupMask(Of{}, absent); },
        [&] { OtherMask(Of{}, absent); },
        [&] { LinkCount(Of{}, absent); },
    };
    for (std::size_t i = 0; i < getters.size(); ++i)
        EXPECT_THROW(getters[i](), NoSuchObject) << "getter " << i;
    EXPECT_FALSE(static_cast<bool>(HasExtendedACL(Of{}, absent)));
}

class InstalledSources : public StatusPropertiesTest {
protected:
    InstalledSources() { folder.WriteFile("f", ""); }
    std::string Answer(const char* text) { return AnswerIn(folder.Path(), text); }
    // The message of the group-name failure of @/f, or "" when it does not fail so.
    std::string GroupError() {
        try {
            GroupName(Of{}, filesystem_object(LocationOf(folder.Child("f"))));
        } catch (const UnixGroupOfFileError& error) {
            const ConstData message = error.Message();
            return std::string(reinterpret_cast<const char*>(message.begin()), message.Size());
        }
        return "";
    }
    accountfakes::NoUsers users;
    accountfakes::ScriptedGroups groups;
    accountfakes::InstalledAccounts installed{users, groups};
};

TEST_F(InstalledSources, AnUnknownOwnerHasNoNameButItsNumber) {
    EXPECT_EQ(Answer("exists user name of file \"@/f\""), "False");
    EXPECT_EQ(Answer("uid of file \"@/f\""), std::to_string(::geteuid()));
}

TEST_F(InstalledSources, AGroupWithoutEntryIsAnErrorNamingTheFile) {
    EXPECT_EQ(Answer("group name of file \"@/f\""), "evaluate: UnixGroupOfFileError");
    EXPECT_EQ(GroupError(), "No group found for f");
    EXPECT_EQ(Answer("gid of file \"@/f\""), std::to_string(::getegid()));
}

TEST_F(InstalledSources, AGroupNameComesFromTheDatabase) {
    groups.name = "staff";
    EXPECT_EQ(Answer("group name of file \"@/f\""), "staff");
}

TEST_F(InstalledSources, AGroupTooLargeForEveryBufferEndsTheTries) {
    groups.result = ERANGE;
    EXPECT_EQ(GroupError(), "Too many iterations getting the group for f");
    ASSERT_FALSE(groups.sizes.empty());
    for (std::size_t i = 1; i < groups.sizes.size(); ++i)
        EXPECT_EQ(groups.sizes[i], groups.sizes[i - 1] + 1024);
    EXPECT_GE(groups.sizes.back(), 10240u);
    EXPECT_LT(groups.sizes.back(), 10240u + 1024);
}

TEST_F(InstalledSources, AnotherLookupFailureGivesItsErrorNumber) {
    groups.result = EIO;
    EXPECT_EQ(GroupError(), "Error getting the group for f; errno = " + std::to_string(EIO));
    EXPECT_EQ(groups.sizes.size(), 1u);
}

} // namespace
