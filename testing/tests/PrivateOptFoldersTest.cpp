// Programs run in the private namespace see the test's folders at /var/opt, /etc/opt and, when
// asked, /opt; without a folder for /opt they see the computer's own.
#include "testing/PrivateOptFolders.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

using Testing::OptFoldersInvocation;
using Testing::OptFoldersRun;
using Testing::TemporaryFolder;

class PrivateOptFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        varOpt.WriteFile("marker", "var-opt");
        etcOpt.WriteFile("marker", "etc-opt");
        opt.WriteFile("marker", "opt");
    }
    OptFoldersRun Cat(const std::string& path, bool withOpt) {
        OptFoldersInvocation invocation;
        invocation.varOpt = varOpt.Path();
        invocation.etcOpt = etcOpt.Path();
        if (withOpt) invocation.opt = opt.Path();
        invocation.arguments = {path};
        return Testing::RunInPrivateOptFolders("/bin/cat", invocation);
    }
    TemporaryFolder varOpt, etcOpt, opt;
};

TEST_F(PrivateOptFoldersTest, TestFoldersStandInForTheOptFolders) {
    struct Case {
        const char* path;
        bool withOpt;
        int status;
        const char* out;
    };
    const Case cases[] = {
        {"/var/opt/marker", false, 0, "var-opt"},
        {"/etc/opt/marker", false, 0, "etc-opt"},
        {"/opt/marker", true, 0, "opt"},
        {"/var/opt/marker", true, 0, "var-opt"},
    };
    for (const Case& c : cases) {
        const OptFoldersRun run = Cat(c.path, c.withOpt);
        EXPECT_EQ(run.status, c.status) << c.path << " " << run.err;
        EXPECT_EQ(run.out, c.out) << c.path;
    }
    const OptFoldersRun run = Cat("/opt/marker", false);
    EXPECT_NE(run.out, "opt") << "without a folder for /opt the computer's own is seen";
}

} // namespace

// A program runs as a service starts: without the locale of the shell that ran the tests, with
// only the locale variables the test gives it.
TEST_F(PrivateOptFoldersTest, TheLocaleOfTheTestsDoesNotReachTheProgram) {
    Testing::ScopedEnvironment lang("LANG", "C.UTF-8");
    Testing::ScopedEnvironment ctype("LC_CTYPE", "C.UTF-8");
    OptFoldersInvocation invocation;
    invocation.varOpt = varOpt.Path();
    invocation.etcOpt = etcOpt.Path();
    invocation.environment = {{"LC_ALL", "C"}};
    const OptFoldersRun run = Testing::RunInPrivateOptFolders("/usr/bin/env", invocation);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("LANG="), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("LC_CTYPE="), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("LC_ALL=C\n"), std::string::npos) << run.out;
}
