// ovk's start-up steps: the masthead's location and its message, and the FIPS mode
// configuration ovk gives the crypto set-up.
#include "tools/query/ovk/OVKStartUp.h"

#include "agent/crypto/names/tests/SubjectTableRequest.h"
#include "agent/masthead/tests/MastheadFileText.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "files/storage/StoragePath.h"
#include "testing/ScopedEnvironment.h"
#include "tools/query/ovk/OVKCryptoSetUpContext.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

// The child cannot report through the test framework's assertions, because their results would
// stay in its own copy of memory. It packs its three checks into its exit status, which the parent
// reads.
TEST(OVKStartUp, ClosedStandardDescriptorsStayTakenAndFailLikeClosedOnes) {
    // In a child, whose descriptors the test may close.
    const pid_t pid = ::fork();
    // The child leaves through _exit, so it neither runs the parent's exit handlers nor writes out
    // stream buffers copied by the fork.
    if (pid == 0) {
        ::close(0);
        ::close(1);
        // Without this step descriptors 0 and 1 would be free, and the next files opened would
        // become standard input and output.
        KeepStandardDescriptorsTaken();
        char byte = 0;
        errno = 0;
        // A descriptor that is open still gives EBADF when it was not opened for writing, so being
        // taken and failing like a closed one can both hold. Clearing errno first ties the value
        // to this call.
        const bool writeFails = ::write(1, "x", 1) < 0 && errno == EBADF;
        errno = 0;
        const bool readFails = ::read(0, &byte, 1) < 0 && errno == EBADF;
        // open returns the lowest free number. With 0 and 1 free it would return 0; a result above
        // 2 shows that all three standard numbers are occupied.
        const int next = ::open("/dev/null", O_RDONLY);
        ::_exit(writeFails && readFails && next > 2 ? 0 : 1);
    }
    // On Linux this starting value does not read as a normal exit, so the check below fails if no
    // status is ever stored.
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(OVKStartUp, TheEnvironmentNamesTheMasthead) {
    // The test does not create this file: the variable's value is used as it stands.
    Testing::ScopedEnvironment masthead("ZELClientActionMastheadPath", "/srv/site/masthead.azqm");
    testing::internal::CaptureStderr();
    const FileLocation location = FindMastheadLocation();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZELClientActionMastheadPath set, using /srv/site/masthead.azqm\n");
    EXPECT_EQ(UTF8ToStd(location.PathRef()), "/srv/site/masthead.azqm");
}

TEST(OVKStartUp, WithoutTheEnvironmentTheDefaultMastheadIsTakenWhetherItExistsOrNot) {
    Testing::ScopedEnvironment masthead;
    masthead.Unset("ZELClientActionMastheadPath");
    testing::internal::CaptureStderr();
    const FileLocation location = FindMastheadLocation();
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(UTF8ToStd(location.PathRef()), "/etc/opt/ZELClient/actionsite.azqm");
    struct stat status {};
    // The location is the same either way; only the message depends on the machine running the
    // test. lstat does not follow links, so a link whose target is gone still counts as found
    // here.
    if (::lstat("/etc/opt/ZELClient/actionsite.azqm", &status) == 0)
        EXPECT_EQ(message, "Default masthead location, using /etc/opt/ZELClient/actionsite.azqm\n");
    else
        EXPECT_EQ(message, "ZELClientActionMastheadPath not set and no masthead found\n");
}

using OVKCryptoSetUpContextTest = ConfigFilesFixture;

TEST_F(OVKCryptoSetUpContextTest, TheMastheadDecidesWhenTheSettingLeavesTheChoice) {
    // Empties the client settings, so that they do not make the choice and the masthead can.
    Replace(paths.client, "");
    using MastheadTesting::Entity;
    using MastheadTesting::Signed;
    const std::string requiring =
        folder.WriteFile("fips.azqm", Signed(Entity("x-zel-require-fips-cryptography: 1\n")));
    const std::string plain = folder.WriteFile("plain.azqm", Signed(Entity("Subject: s\n")));
    OVKCryptoSetUpContext context;
    EXPECT_EQ(context.ClientFipsModeConfiguration(FileLocation(StdToUTF8Ref(requiring))),
              FipsEnabledByMasthead);
    EXPECT_EQ(context.ClientFipsModeConfiguration(FileLocation(StdToUTF8Ref(plain))),
              FipsDisabledByDefault);
    // A folder stands in for a masthead that cannot be read as a file: the answer is then the
    // default, as for a masthead without the header.
    EXPECT_EQ(context.ClientFipsModeConfiguration(FileLocation(StdToUTF8Ref(folder.Path()))),
              FipsDisabledByDefault);
}

// However the program was started (through PATH its first argument is a bare name, which the
// current folder would complete), the library builds are looked for beside the running program.
TEST(OVKCryptoSetUpContext, TheLibraryIsLookedForBesideTheRunningProgram) {
    // realpath needs room for PATH_MAX bytes, which is 4096 on Linux.
    char running[4096];
    ASSERT_NE(::realpath("/proc/self/exe", running), nullptr);
    // A deliberately wrong stored location: if the context relied on it, the result would be under
    // /nowhere instead of the path found through /proc/self/exe.
    StoragePath::SetExecutableLocation(FileLocation(U8("/nowhere/current-folder/ovk")));
    const std::optional<FileLocation> location = OVKCryptoSetUpContext().ExecutableLocation();
    // Reset comes before the checks because a failing ASSERT_TRUE returns at once and would leave
    // the wrong location in place for later tests.
    StoragePath::Reset();
    ASSERT_TRUE(location);
    EXPECT_EQ(UTF8ToStd(location->PathRef()), running);
}

// Once the set-up has entered FIPS mode, ovk makes the table of equivalent certificate subjects
// at once, as the agent does.
TEST(OVKCryptoSetUpContext, TheSetUpsRequestMakesTheEquivalentSubjectTable) {
    // In this style the child starts the test program afresh and runs only this test, instead of
    // carrying on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OVKCryptoSetUpContext context;
    // The statement runs in the child, so a table made there does not remain in this process.
    EXPECT_EXIT(ExitZeroWhenItMakesTheSubjectTable(context), ::testing::ExitedWithCode(0), "");
}

} // namespace
