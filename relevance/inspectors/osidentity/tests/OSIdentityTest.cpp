// The operating system's uuid from the zone of this process, and "dns name" through the network
// context, under "C" and "C.UTF-8".
#include "platform/root/UnixPlatformRoot.h"
#include "relevance/engine/contexts/InspectorNetworkContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace Testing;

class NetworkTestContext : public InspectorContext, public InspectorNetworkContext {};

bool NamedHost(char** result, char* (*allocate)(unsigned long), bool) {
    const char name[] = "host.example.org";
    *result = allocate(sizeof name);
    std::memcpy(*result, name, sizeof name);
    return true;
}

bool NoHost(char**, char* (*)(unsigned long), bool) {
    return false;
}

class OSIdentityAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        root.Set(UnixPlatform::platformRootVariable, folder.Path());
        std::filesystem::create_directories(folder.Child("etc/zones"));
        std::filesystem::create_directories(folder.Child("proc"));
        folder.WriteFile("proc/zones", "0\tglobal\t4\t1\t\tnative\t0\tTS\t0\n");
    }

    ScopedLocale locale;
    TemporaryFolder folder;
    ScopedEnvironment root;
};

TEST_P(OSIdentityAnswers, UuidOfTheZoneOfThisProcess) {
    folder.WriteFile("etc/zones/index",
                     "global:installed:/:00112233-4455-6677-8899-AABBCCDDEEFF\n");
    EXPECT_EQ(RelevanceAnswer("uuid of operating system as string"),
              "00112233-4455-6677-8899-aabbccddeeff");
    folder.WriteFile("etc/zones/index", "global:installed:/\n");
    EXPECT_EQ(RelevanceAnswer("uuid of operating system"), "evaluate: ArgumentDoesNotExist");
    folder.WriteFile("etc/zones/index", "global:installed:/:not-a-uuid\n");
    EXPECT_EQ(RelevanceAnswer("uuid of operating system"), "evaluate: ArgumentDoesNotExist");
}

TEST_P(OSIdentityAnswers, DnsNameThroughTheNetworkContext) {
    EXPECT_EQ(RelevanceAnswer("dns name"), "evaluate: NoInspectorContext");
    NetworkTestContext context;
    EXPECT_EQ(RelevanceAnswer("dns name", &context), "evaluate: InspectorNetworkContextError");
    context.GetDnsName = &NoHost;
    EXPECT_EQ(RelevanceAnswer("dns name", &context), "evaluate: ArgumentDoesNotExist");
    context.GetDnsName = &NamedHost;
    EXPECT_EQ(RelevanceAnswer("dns name", &context), "host.example.org");
}

INSTANTIATE_TEST_SUITE_P(Locales, OSIdentityAnswers, testing::Values("C", "C.UTF-8"));

} // namespace
