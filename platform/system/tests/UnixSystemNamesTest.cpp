// sysinfo's answers and the uname replacement.
#include "platform/system/UnixSystemNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using namespace UnixPlatform;

TEST(SystemInfo, ArchitectureCommandsFailAndTheDomainIsCut) {
    char buffer[64] = "unchanged";
    EXPECT_EQ(SystemInfo(systemInfoArchitecture64, buffer, sizeof buffer), -1);
    EXPECT_EQ(SystemInfo(systemInfoArchitecture, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "unchanged");

    char domain[1024] = {};
    ASSERT_EQ(::getdomainname(domain, sizeof domain - 1), 0);
    const std::string expected = std::strcmp(domain, "(none)") == 0 ? "" : domain;
    const long length = SystemInfo(systemInfoRpcDomain, buffer, sizeof buffer);
    EXPECT_EQ(length, static_cast<long>(expected.size() + 1));
    EXPECT_EQ(std::string(buffer), expected.substr(0, sizeof buffer - 1));
    char one[1] = {'x'};
    EXPECT_EQ(SystemInfo(systemInfoRpcDomain, one, 1), length);
    EXPECT_EQ(one[0], '\0');
}

int FailingUname(struct utsname*) {
    errno = EFAULT;
    return -1;
}

TEST(SystemUname, ReplacedForTheLifeOfTheScope) {
    struct utsname names {};
    {
        const ScopedUnameForTesting failing(&FailingUname);
        EXPECT_EQ(SystemUname(&names), -1);
    }
    ASSERT_EQ(SystemUname(&names), 0);
    EXPECT_STRNE(names.sysname, "");
}

} // namespace
