// Assembling the download-action CA bundle from the built-in bundle, the trusted folder and the
// two settings, under the C and the UTF-8 locale.
#include "agent/net/http/tls/DownloadCaBundle.h"

#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "files/storage/StoragePath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

FileLocation BundleTestLocation(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

class DownloadCaBundleTest : public EmptySettingsFixture {
protected:
    void SetUp() override {
        EmptySettingsFixture::SetUp();
        storage = folder.Child("storage");
        ::mkdir(storage.c_str(), 0700);
        ::mkdir((storage + "/__ZELData").c_str(), 0700);
        StoragePath::SetStorageLocation(BundleTestLocation(storage));
        target = folder.Child("bundle.tmp");
        Write(target, "");
    }

    static void Write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    void WriteBuiltIn(const std::string& folderName, const std::string& content) {
        const std::string path = storage + "/__ZELData/" + folderName;
        ::mkdir(path.c_str(), 0700);
        Write(path + "/ca-bundle.crt", content);
    }
    std::string TrustedFolder() {
        const std::string path = storage + "/TrustedDownloadCerts";
        ::mkdir(path.c_str(), 0700);
        return path;
    }
    std::string BuiltInPath(const std::string& folderName) const {
        return storage + "/__ZELData/" + folderName + "/ca-bundle.crt";
    }
    static std::string PathOf(const FileLocation& location) {
        const UStringRef<UTF8> path = location.PathRef();
        return std::string(reinterpret_cast<const char*>(path.begin()),
                           reinterpret_cast<const char*>(path.end()));
    }

    std::string storage, target;
};

TEST_P(DownloadCaBundleTest, WithoutExtraCertificatesTheBuiltInBundleIsUsedAsItIs) {
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(target))), BuiltInPath("ZEL Support"));
    EXPECT_EQ(Read(target), "");
    WriteBuiltIn("ZEL Support Test", "");
    // The test bundle counts whenever it exists, even empty.
    EXPECT_EQ(PathOf(GetDefaultCaCertPath()), BuiltInPath("ZEL Support Test"));
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(target))), BuiltInPath("ZEL Support Test"));
}

TEST_P(DownloadCaBundleTest, TrustedFilesNamedCrtOrPemComeBeforeTheBuiltInBundle) {
    WriteBuiltIn("ZEL Support Test", "BUILT-IN\n");
    const std::string trusted = TrustedFolder();
    Write(trusted + "/a.crt", "A");
    Write(trusted + "/b.PEM", "B");
    Write(trusted + "/c.txt", "C");
    ::mkdir((trusted + "/d.pem").c_str(), 0700);
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(target))), target);
    EXPECT_EQ(Read(target), "A\nBUILT-IN\n");
}

TEST_P(DownloadCaBundleTest, TheConfiguredFolderAndFileFollowTheTrustedFolder) {
    WriteBuiltIn("ZEL Support", "BUILT-IN");
    Write(TrustedFolder() + "/a.pem", "A");
    const std::string configured = folder.Child("configured");
    ::mkdir(configured.c_str(), 0700);
    Write(configured + "/c.crt", "C");
    Write(configured + "/c.der", "not taken");
    const std::string file = folder.Child("single.cer");
    Write(file, "F");
    ASSERT_TRUE(SetSettingValueFileLocation(U8("_ZELClient_Download_CaCertDirectory"),
                                            BundleTestLocation(configured)));
    ASSERT_TRUE(SetSettingValueFileLocation(U8("_ZELClient_Download_CaCertPath"),
                                            BundleTestLocation(file)));
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(target))), target);
    EXPECT_EQ(Read(target), "A\nC\nF\nBUILT-IN");
}

TEST_P(DownloadCaBundleTest, IgnoringTheBuiltInBundleLeavesOnlyTheExtras) {
    WriteBuiltIn("ZEL Support", "BUILT-IN");
    ASSERT_TRUE(SetSettingValueBoolean(U8("_ZELClient_Download_IgnoreDefaultCaCerts"), true));
    // Nothing added: the empty target, so that every checked handshake fails.
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(target))), target);
    EXPECT_EQ(Read(target), "");
    Write(TrustedFolder() + "/a.crt", "A");
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(target))), target);
    EXPECT_EQ(Read(target), "A\n");
}

TEST_P(DownloadCaBundleTest, ATargetThatIsNoFileGivesTheBuiltInBundle) {
    Write(TrustedFolder() + "/a.crt", "A");
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(folder.Child("missing")))),
              BuiltInPath("ZEL Support"));
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(storage))), BuiltInPath("ZEL Support"));
}

// Extra certificates without a built-in bundle to follow them: the file error ends the transfer.
TEST_P(DownloadCaBundleTest, AMissingBuiltInBundleAfterExtrasIsAFileError) {
    Write(TrustedFolder() + "/a.crt", "A");
    EXPECT_ANY_THROW(GetCaCertPath(BundleTestLocation(target)));
}

TEST_P(DownloadCaBundleTest, NonAsciiCertificateNamesAreTaken) {
    WriteBuiltIn("ZEL Support", "BUILT-IN");
    Write(TrustedFolder() + "/\xc3\xa9t\xc3\xa9.crt", "E");
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(target))), target);
    EXPECT_EQ(Read(target), "E\nBUILT-IN");
}

TEST_P(DownloadCaBundleTest, UntrustedSitesFollowTheirSetting) {
    EXPECT_FALSE(AllowUntrustedSites());
    ASSERT_TRUE(SetSettingValueBoolean(U8("_ZELClient_Download_UntrustedSites"), true));
    EXPECT_TRUE(AllowUntrustedSites());
}

INSTANTIATE_TEST_SUITE_P(Locales, DownloadCaBundleTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
