// The query tools' build of the settings layer: it reads the agent's files as they are now and
// never changes them.
#include "agent/settings/NamedSettingStores.h"

#include "agent/settings/PlatformOptions.h"
#include "agent/settings/configfiles/SettingsBuild.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/configfiles/tests/FakeTextObfuscator.h"

namespace {

class QueryToolSettingsTest : public ConfigFilesFixture {
protected:
    static std::string Client(const std::string& name, const std::string& value) {
        return "[" +
               SectionNameOfPath(
                   StdToUTF8Ref("Software\\Tarnel\\Morvane\\Settings\\Client\\" + name)) +
               "]\nvalue = " + value + "\n";
    }
    struct stat Status(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status;
    }
};

TEST_F(QueryToolSettingsTest, ThisIsTheQueryToolBuild) {
    EXPECT_TRUE(IsQueryToolSettingsBuild());
}

TEST_F(QueryToolSettingsTest, ReadsWorkAndEveryWriteFailsWithoutEffect) {
    Replace(paths.client, Client("_ZELClient_A", "2") + Client("_ZELClient_B", "0"));
    ::chmod(paths.client.c_str(), 0600);
    const std::string before = Read(paths.client);
    const struct stat statusBefore = Status(paths.client);

    auto& client = ZELClientSettingStore();
    EXPECT_TRUE(client.GetBoolWithDefault(U8("_ZELClient_A"), true));
    EXPECT_FALSE(client.GetBoolWithDefault(U8("_ZELClient_B"), true));
    EXPECT_EQ(client.GetUInt32WithDefault(U8("_ZELClient_A"), 0), 2u);

    EXPECT_FALSE(client.SetString(U8("_ZELClient_A"), U8("3")));
    EXPECT_FALSE(client.SetBool(U8("_ZELClient_C"), true));
    EXPECT_FALSE(UnixPlatform::ZELSettingStore().Clear(U8("Client"), U8("_ZELClient_A"),
                                                       Instant::Now(), nullptr));
    EXPECT_FALSE(UnixPlatform::ZELSettingStore().RemoveSettings(U8("Client")));
    EXPECT_FALSE(UnixPlatform::ZELGlobalOptionStore().SetUInt32(U8("X"), 1));
    EXPECT_FALSE(SetRegString(0, U8("A"), U8("b"), U8("c")));
    EXPECT_FALSE(DeleteRegString(0, U8("A"), U8("b")));
    EXPECT_FALSE(DeleteRegSection(0, U8("A")));
    AutoUString<UTF8> value;
    EXPECT_FALSE(RegKeyForComponentExists(U8("A"), U8("b"), value));
    {
        const RegStringBulkDeleter bulk;
        EXPECT_FALSE(bulk.DeleteRegStringBulk(0, U8("A"), U8("b")));
    }

    const struct stat statusAfter = Status(paths.client);
    EXPECT_EQ(Read(paths.client), before);
    EXPECT_EQ(statusAfter.st_ino, statusBefore.st_ino);
    EXPECT_EQ(statusAfter.st_mtim.tv_nsec, statusBefore.st_mtim.tv_nsec);
    EXPECT_EQ(statusAfter.st_mode & 07777, 0600u);
}

TEST_F(QueryToolSettingsTest, SecretsAreNotWrittenToThePasswordFile) {
    const FakeTextObfuscator obfuscator;
    Replace(paths.client, "");
    EXPECT_FALSE(UnixPlatform::ZELSettingStore().Set(U8("Client"), U8("_ZELClient_Comm_ProxyPass"),
                                                     U8("x"), Instant::Now(), nullptr));
    EXPECT_FALSE(configobfuscator::UpdatePasswordFile(2, U8("key"), U8("value")));
    EXPECT_FALSE(Exists(passwordPaths.client));
}

TEST_F(QueryToolSettingsTest, EveryReadSeesTheCurrentFiles) {
    Replace(paths.client, Client("_ZELClient_N", "1"));
    EXPECT_EQ(ZELClientSettingStore().GetUInt32WithDefault(U8("_ZELClient_N"), 0), 1u);
    Replace(paths.client, Client("_ZELClient_N", "2"));
    EXPECT_EQ(ZELClientSettingStore().GetUInt32WithDefault(U8("_ZELClient_N"), 0), 2u);
}

TEST_F(QueryToolSettingsTest, AMissingClientFileIsNeitherSeededNorRequired) {
    Replace(paths.client + ".default", Client("_ZELClient_N", "1"));
    Replace(paths.relay, "[R]\nx = 5\n");
    ::testing::internal::CaptureStderr();
    AutoUString<UTF8> value;
    EXPECT_TRUE(GetRegString(0, U8("R"), U8("x"), value));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(Exists(paths.client));
}

TEST_F(QueryToolSettingsTest, AFileThatCannotBeLoadedIsReported) {
    ASSERT_EQ(::mkdir(paths.relay.c_str(), 0700), 0);
    Replace(paths.client, Client("_ZELClient_N", "1"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ZELClientSettingStore().GetUInt32WithDefault(U8("_ZELClient_N"), 0), 1u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Cannot load " + paths.relay + " file. Possible permissions error.\n");
}

} // namespace
