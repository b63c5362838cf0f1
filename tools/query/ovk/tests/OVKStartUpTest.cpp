// ovk's start-up steps: reaping children, the masthead's location and its message, and the
// FIPS mode configuration ovk gives the crypto set-up.
#include "tools/query/ovk/OVKStartUp.h"

#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/sites/masthead/tests/MastheadFileText.h"
#include "testing/ScopedEnvironment.h"
#include "tools/query/ovk/OVKCryptoSetUpContext.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

// Generous bound on waiting for a child to end; it only limits a failing test.
constexpr auto cPatience = std::chrono::seconds(20);

// A child that ends at once; returns its id once it has ended (unreaped).
pid_t EndedChild() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    siginfo_t info{};
    // Waits for the end without reaping.
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    return pid;
}

bool Reaped(pid_t pid) {
    errno = 0;
    return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(OVKStartUp, TheHandlerReapsEveryEndedChildAndKeepsErrno) {
    const pid_t first = EndedChild();
    const pid_t second = EndedChild();
    ASSERT_FALSE(Reaped(first));
    errno = EINTR;
    handle_sigchld(SIGCHLD);
    EXPECT_EQ(errno, EINTR);
    EXPECT_TRUE(Reaped(first));
    EXPECT_TRUE(Reaped(second));
    // Without children it returns at once.
    handle_sigchld(SIGCHLD);
}

TEST(OVKStartUp, AfterInitSignalsEndedChildrenAreReapedWithoutAsking) {
    struct sigaction previous {};
    ::sigaction(SIGCHLD, nullptr, &previous);
    initSignals();
    struct sigaction installed {};
    ::sigaction(SIGCHLD, nullptr, &installed);
    EXPECT_EQ(installed.sa_handler, &handle_sigchld);
    EXPECT_EQ(installed.sa_flags & SA_RESTART, 0);

    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    const auto deadline = std::chrono::steady_clock::now() + cPatience;
    while (!Reaped(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(Reaped(pid));
    ::sigaction(SIGCHLD, &previous, nullptr);
}

TEST(OVKStartUp, ClosedStandardDescriptorsStayTakenAndFailLikeClosedOnes) {
    // In a child, whose descriptors the test may close.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(0);
        ::close(1);
        KeepStandardDescriptorsTaken();
        char byte = 0;
        errno = 0;
        const bool writeFails = ::write(1, "x", 1) < 0 && errno == EBADF;
        errno = 0;
        const bool readFails = ::read(0, &byte, 1) < 0 && errno == EBADF;
        const int next = ::open("/dev/null", O_RDONLY);
        ::_exit(writeFails && readFails && next > 2 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(OVKStartUp, TheEnvironmentNamesTheMasthead) {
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
    if (::lstat("/etc/opt/ZELClient/actionsite.azqm", &status) == 0)
        EXPECT_EQ(message, "Default masthead location, using /etc/opt/ZELClient/actionsite.azqm\n");
    else
        EXPECT_EQ(message, "ZELClientActionMastheadPath not set and no masthead found\n");
}

using OVKCryptoSetUpContextTest = ConfigFilesFixture;

TEST_F(OVKCryptoSetUpContextTest, TheMastheadDecidesWhenTheSettingLeavesTheChoice) {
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
    EXPECT_EQ(context.ClientFipsModeConfiguration(FileLocation(StdToUTF8Ref(folder.Path()))),
              FipsDisabledByDefault);
}

} // namespace
