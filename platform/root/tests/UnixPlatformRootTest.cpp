// The platform root from ZEL_PLATFORM_ROOT and platform paths joined below it.
#include "platform/root/UnixPlatformRoot.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

using UnixPlatform::PlatformPath;
using UnixPlatform::PlatformRoot;

TEST(PlatformRoot, IsTheMachineItselfUnlessTheVariableNamesAFolder) {
    Testing::ScopedEnvironment environment;
    environment.Unset("ZEL_PLATFORM_ROOT");
    EXPECT_EQ(PlatformRoot(), "/");
    EXPECT_EQ(PlatformPath("/var/sadm/pkg"), "/var/sadm/pkg");

    environment.Set("ZEL_PLATFORM_ROOT", "");
    EXPECT_EQ(PlatformRoot(), "/");
    EXPECT_EQ(PlatformPath("/var/sadm/pkg"), "/var/sadm/pkg");

    // read afresh on every call
    environment.Set("ZEL_PLATFORM_ROOT", "/tmp/machine");
    EXPECT_EQ(PlatformRoot(), "/tmp/machine");
}

TEST(PlatformRoot, PathsAreJoinedWithOneSlash) {
    struct Case {
        const char* root;
        const char* path;
        const char* joined;
    };
    const Case cases[] = {
        {"/tmp/m", "/var/sadm/pkg", "/tmp/m/var/sadm/pkg"},
        {"/tmp/m/", "/var/sadm/pkg", "/tmp/m/var/sadm/pkg"},
        {"/tmp/m//", "/var/sadm/pkg", "/tmp/m/var/sadm/pkg"},
        {"/tmp/m", "var/sadm/pkg", "/tmp/m/var/sadm/pkg"},
        {"/tmp/m", "/", "/tmp/m/"},
        {"/", "/", "/"},
        {"//", "/etc", "/etc"},
        {"/", "etc", "/etc"},
        // bytes of any kind, as a path may hold them
        {"/tmp/m\xE9", "/x", "/tmp/m\xE9/x"},
        {"relative/root", "/x", "relative/root/x"},
    };
    Testing::ScopedEnvironment environment;
    for (const Case& c : cases) {
        environment.Set("ZEL_PLATFORM_ROOT", c.root);
        EXPECT_EQ(PlatformPath(c.path), c.joined) << c.root << " + " << c.path;
    }
}

} // namespace
