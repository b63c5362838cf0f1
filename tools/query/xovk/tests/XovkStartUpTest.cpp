// xovk's start-up before any X call, run as a user runs it with test folders in place of /var/opt
// and /etc/opt: the storage folder, the masthead message and the crypto set-up's failures. The
// display is left unnamed, so that a run that went on to the window would end with the
// toolkit's "Can't open display" instead.
#include "agent/masthead/tests/MastheadFileText.h"
#include "testing/PrivateOptFolders.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const char cDefaultMastheadMessage[] =
    "ZELClientActionMastheadPath not set, using /etc/opt/ZELClient/actionsite.azqm\n";
const char cNoDisplay[] = "Can't open display";

std::string GlobalOption(const std::string& name, const std::string& value) {
    return "[Software\\Tarnel\\Morvane\\GlobalOptions]\n" + name + " = " + value + "\n";
}

std::string ClientSetting(const std::string& name, const std::string& value) {
    return "[Software\\Tarnel\\Morvane\\Settings\\Client\\" + name + "]\nvalue = " + value + "\n";
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

class XovkStartUpTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        for (const std::string& folder : {varOpt, etcOpt, work, varOpt + "/ZELClient"})
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder;
    }

    void WriteClientSettings(const std::string& text) {
        const std::string path = varOpt + "/ZELClient/zelclient.config";
        WriteFile(path, text);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }

    Testing::OptFoldersRun Run(std::vector<std::pair<std::string, std::string>> environment = {}) {
        Testing::OptFoldersInvocation invocation;
        invocation.varOpt = varOpt;
        invocation.etcOpt = etcOpt;
        invocation.workFolder = work;
        invocation.environment = std::move(environment);
        invocation.environment.emplace_back("DISPLAY", "");
        invocation.environment.emplace_back("LC_ALL", GetParam());
        return Testing::RunInPrivateOptFolders(Testing::BuildPath(XOVK_PROGRAM), invocation);
    }

    Testing::TemporaryFolder root;
    const std::string varOpt = root.Child("var-opt");
    const std::string etcOpt = root.Child("etc-opt");
    const std::string work = root.Child("work");
};

TEST_P(XovkStartUpTest, AnEmptyStorageSettingEndsWithStatus255BeforeAnyXCall) {
    WriteClientSettings(GlobalOption("StoragePath", "\"\""));
    const Testing::OptFoldersRun run = Run();
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err, "Error: Can't find data location.\n");
    EXPECT_EQ(run.out, "");
}

TEST_P(XovkStartUpTest, TheDefaultMastheadIsToldOnlyWhenTheVariableIsUnset) {
    const std::string masthead = root.WriteFile(
        "site.azqm", MastheadTesting::Signed(MastheadTesting::Entity("Subject: s\n")));
    const Testing::OptFoldersRun unset = Run();
    EXPECT_THAT(unset.err, ::testing::StartsWith(cDefaultMastheadMessage));
    EXPECT_THAT(unset.err, HasSubstr(cNoDisplay));

    const Testing::OptFoldersRun set = Run({{"ZELClientActionMastheadPath", masthead}});
    EXPECT_THAT(set.err, Not(HasSubstr("ZELClientActionMastheadPath")));
    EXPECT_THAT(set.err, HasSubstr(cNoDisplay));
    // The toolkit's own failure, not one of xovk's.
    EXPECT_NE(set.status, 255);
}

TEST_P(XovkStartUpTest, ACryptoSetUpThatFailsEndsWithStatus255WithoutAMessage) {
    // FIPS mode required by the setting, on a computer without a FIPS provider.
    WriteClientSettings(ClientSetting("_ZELClient_Cryptography_FipsMode", "required"));
    const Testing::OptFoldersRun unset = Run();
    EXPECT_EQ(unset.status, 255);
    EXPECT_EQ(unset.err, cDefaultMastheadMessage);

    const std::string masthead = root.WriteFile(
        "site.azqm", MastheadTesting::Signed(MastheadTesting::Entity("Subject: s\n")));
    const Testing::OptFoldersRun set = Run({{"ZELClientActionMastheadPath", masthead}});
    EXPECT_EQ(set.status, 255);
    EXPECT_EQ(set.err, "");
    EXPECT_EQ(set.out, "");
}

TEST_P(XovkStartUpTest, ACryptoSetUpThatRaisesIsReportedAndEndsWithStatus255) {
    const std::string notAMasthead = root.WriteFile("bad.azqm", "not a masthead");
    const std::string masthead = root.WriteFile(
        "site.azqm", MastheadTesting::Signed(MastheadTesting::Entity("Subject: s\n")));
    const std::string noLibrary = root.Child("no-crypto");
    ASSERT_EQ(::mkdir(noLibrary.c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> environment;
    };
    const Case cases[] = {
        {"a masthead that is no signed message", {{"ZELClientActionMastheadPath", notAMasthead}}},
        {"no crypto library",
         {{"ZELClientActionMastheadPath", masthead}, {"ZEL_LIBPATH", noLibrary}}},
    };
    for (const Case& which : cases) {
        SCOPED_TRACE(which.name);
        const Testing::OptFoldersRun run = Run(which.environment);
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(run.err, "Unexpected exception from RefreshFipsModeFromConfiguration.\n");
        EXPECT_EQ(run.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, XovkStartUpTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
