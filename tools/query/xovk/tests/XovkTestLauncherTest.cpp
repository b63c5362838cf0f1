// The namespace launcher of the xovk program tests, for a build tree below /tmp: the program and
// the libraries it loads from the build tree stay reachable once the test's folder covers /tmp.
#include "testing/ChildProcess.h"
#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(XovkTestLauncherTest, AProgramBelowTmpRunsWithTheTestsFolderAsTmp) {
    std::string why;
    if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
    struct Case {
        const char* mode;
        const char* written; // what the program left in the stand-in of /tmp
    };
    for (const Case& c : {Case{"rw", "ran\n"}, Case{"ro", ""}}) {
        SCOPED_TRACE(c.mode);
        char pattern[] = "/tmp/zel-launcher-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const std::string root = pattern;
        for (const char* folder : {"/var-opt", "/etc-opt", "/tmp", "/work"})
            ASSERT_EQ(::mkdir((root + folder).c_str(), 0755), 0);
        const std::string program = root + "/program";
        {
            std::ofstream out(program);
            out << "#!/bin/sh\necho ran > \"$PWD/ran\"\necho ran > /tmp/written 2>/dev/null\n"
                   "exit 0\n";
        }
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);

        const int status = Testing::RunProgram(
            {Testing::BuildPath(XOVK_TEST_LAUNCHER), root + "/var-opt", root + "/etc-opt",
             root + "/tmp", c.mode, root + "/work", program},
            {"PATH=/usr/bin:/bin"}, root + "/launcher.log", std::chrono::seconds(60));
        EXPECT_EQ(status, 0) << Testing::DescribeWaitStatus(status) << "\n"
                             << ReadAll(root + "/launcher.log");
        EXPECT_EQ(ReadAll(root + "/work/ran"), "ran\n");
        EXPECT_EQ(ReadAll(root + "/tmp/written"), c.written);
        std::filesystem::remove_all(root);
    }
}

} // namespace
