// Assembling the download-action CA bundle from the built-in bundle, the trusted folder and the
// configured folder and file, with its log lines, under the C and the UTF-8 locale.
#include "agent/net/http/tls/DownloadCaBundle.h"

#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "files/storage/StoragePath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks which file GetCaCertPath returns, what it writes into the target and which lines it logs.
// Each test lays out certificates as short letters in a temporary storage folder, calls Bundle and
// compares the path, the content and sometimes the log. The letters suffice because the bundle is
// joined as text, so the expected strings show order and line breaks directly. The last tests also
// cover how the settings behind the bundle are read.
FileLocation BundleTestLocation(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

// Holds one temporary tree per test: a storage folder with the built-in and trusted certificates,
// and beside it the target file. Built-in bundles and the trusted folder exist only once a test
// asks for them.
class DownloadCaBundleTest : public EmptySettingsFixture {
protected:
    void SetUp() override {
        EmptySettingsFixture::SetUp();
        // The data folder has to exist before WriteBuiltIn runs, since mkdir makes one level at a
        // time.
        storage = folder.Child("storage");
        ::mkdir(storage.c_str(), 0700);
        ::mkdir((storage + "/__ZELData").c_str(), 0700);
        StoragePath::SetStorageLocation(BundleTestLocation(storage));
        target = folder.Child("bundle.tmp");
        // The target must already be a regular file: with a missing one GetCaCertPath falls back
        // to the built-in bundle.
        Write(target, "");
    }

    // Opening the stream truncates the file, so writing an empty string also empties an earlier
    // bundle.
    static void Write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    void WriteBuiltIn(const std::string& folderName, const std::string& content) {
        const std::string path = storage + "/__ZELData/" + folderName;
        ::mkdir(path.c_str(), 0700);
        Write(path + "/ca-bundle.crt", content);
    }
    // Safe to call repeatedly: when the folder already exists, mkdir fails, the result is ignored
    // and the same path comes back.
    std::string TrustedFolder() {
        const std::string path = storage + "/TrustedDownloadCerts";
        ::mkdir(path.c_str(), 0700);
        return path;
    }
    // Only builds the path, so a test can expect it even where no such file was written.
    std::string BuiltInPath(const std::string& folderName) const {
        return storage + "/__ZELData/" + folderName + "/ca-bundle.crt";
    }
    // The bundle for `settings` into the test's target, its log lines kept.
    FileLocation Bundle(const DownloadCaSettings& settings = {}) {
        return GetCaCertPath(BundleTestLocation(target), settings,
                             [this](std::string_view line) { lines.emplace_back(line); });
    }
    static std::string PathOf(const FileLocation& location) {
        const UStringRef<UTF8> path = location.PathRef();
        return std::string(reinterpret_cast<const char*>(path.begin()),
                           reinterpret_cast<const char*>(path.end()));
    }

    std::string storage, target;
    // Lines of several Bundle calls in one test pile up here in order.
    std::vector<std::string> lines;
};

TEST_P(DownloadCaBundleTest, WithoutExtraCertificatesTheBuiltInBundleIsUsedAsItIs) {
    // No bundle has been written yet: the ordinary built-in path is returned without the file
    // having to exist, and the target stays empty.
    EXPECT_EQ(PathOf(Bundle()), BuiltInPath("ZEL Support"));
    EXPECT_EQ(Read(target), "");
    WriteBuiltIn("ZEL Support Test", "");
    // The test bundle counts whenever it exists, even empty.
    EXPECT_EQ(PathOf(GetDefaultCaCertPath()), BuiltInPath("ZEL Support Test"));
    EXPECT_EQ(PathOf(Bundle()), BuiltInPath("ZEL Support Test"));
}

TEST_P(DownloadCaBundleTest, TrustedFilesNamedCrtOrPemComeBeforeTheBuiltInBundle) {
    WriteBuiltIn("ZEL Support Test", "BUILT-IN\n");
    const std::string trusted = TrustedFolder();
    Write(trusted + "/a.crt", "A");
    // The ending is matched by case, so `.PEM` is not taken and B is missing from the result
    // below. The folder named d.pem is left out as well.
    Write(trusted + "/b.PEM", "B");
    Write(trusted + "/c.txt", "C");
    ::mkdir((trusted + "/d.pem").c_str(), 0700);
    EXPECT_EQ(PathOf(Bundle()), target);
    // A had no line break and gets one, so that the next certificate starts on its own line; the
    // built-in text is copied as it stands.
    EXPECT_EQ(Read(target), "A\nBUILT-IN\n");
}

TEST_P(DownloadCaBundleTest, TheConfiguredFolderAndFileFollowTheTrustedFolder) {
    WriteBuiltIn("ZEL Support", "BUILT-IN");
    Write(TrustedFolder() + "/a.pem", "A");
    const std::string configured = folder.Child("configured");
    ::mkdir(configured.c_str(), 0700);
    Write(configured + "/c.crt", "C");
    Write(configured + "/c.der", "not taken");
    // The single file is taken whatever its ending, whereas c.der in the configured folder is left
    // out because of its ending.
    const std::string file = folder.Child("single.cer");
    Write(file, "F");
    DownloadCaSettings settings;
    settings.caCertDirectory = configured;
    settings.caCertPath = file;
    EXPECT_EQ(PathOf(Bundle(settings)), target);
    // Trusted folder, configured folder, single file, built-in bundle: each extra ends with an
    // added line break, the built-in text gets none.
    EXPECT_EQ(Read(target), "A\nC\nF\nBUILT-IN");
    // The whole log is compared, so the skipped c.der must leave no line, and the notice about the
    // older setting must come just before its file is added.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Added " + storage + "/TrustedDownloadCerts/a.pem to the ca bundle",
                  "Added " + configured + "/c.crt to the ca bundle",
                  "_ZELClient_Download_CaCertPath is set to: " + file +
                      ". The _ZELClient_Download_CaCertPath setting is deprecated, it is "
                      "recommended to replace it with the _ZELClient_Download_CaCertDirectory "
                      "setting",
                  "Added " + file + " to the ca bundle",
                  "Added " + BuiltInPath("ZEL Support") + " to the ca bundle"}));
}

// The four outcomes: with or without extra certificates, with or without the built-in bundle.
TEST_P(DownloadCaBundleTest, TheFourOutcomes) {
    struct Case {
        bool extra, ignoreDefault;
        bool returnsTarget;
        std::string content;
    };
    // Only the first case returns the built-in path. The second has nothing to add yet still
    // returns the target, empty, because the built-in bundle was ruled out.
    const Case cases[] = {{false, false, false, ""},
                          {false, true, true, ""},
                          {true, false, true, "A\nBUILT-IN"},
                          {true, true, true, "A\n"}};
    WriteBuiltIn("ZEL Support", "BUILT-IN");
    const std::string trusted = TrustedFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.extra) + " " + std::to_string(c.ignoreDefault));
        // All cases share one folder, so the target is emptied and a.pem removed before each;
        // otherwise the result of one case would leak into the next.
        Write(target, "");
        ::unlink((trusted + "/a.pem").c_str());
        if (c.extra) Write(trusted + "/a.pem", "A");
        DownloadCaSettings settings;
        settings.ignoreDefaultCaCerts = c.ignoreDefault;
        EXPECT_EQ(PathOf(Bundle(settings)), c.returnsTarget ? target : BuiltInPath("ZEL Support"));
        EXPECT_EQ(Read(target), c.content);
    }
}

TEST_P(DownloadCaBundleTest, APemAndATxtFileAddOnlyThePemThenTheDefault) {
    WriteBuiltIn("ZEL Support", "BUILT-IN");
    Write(TrustedFolder() + "/a.pem", "A");
    Write(TrustedFolder() + "/b.txt", "B");
    EXPECT_EQ(PathOf(Bundle()), target);
    EXPECT_EQ(Read(target), "A\nBUILT-IN");
}

// An unreadable certificate ends the walk of its own folder only.
TEST_P(DownloadCaBundleTest, AnUnreadableCertificateStopsOnlyItsFolder) {
    WriteBuiltIn("ZEL Support", "BUILT-IN");
    const std::string trusted = TrustedFolder();
    // Root reads every file it may open; the kernel's message file is one no path opens.
    if (::geteuid() == 0) {
        ASSERT_EQ(::symlink("/proc/kmsg", (trusted + "/a.pem").c_str()), 0);
    } else {
        // With no permission bits the file is listed but cannot be opened by an ordinary user.
        Write(trusted + "/a.pem", "A");
        ::chmod((trusted + "/a.pem").c_str(), 0);
    }
    const std::string configured = folder.Child("configured");
    ::mkdir(configured.c_str(), 0700);
    Write(configured + "/c.crt", "C");
    DownloadCaSettings settings;
    settings.caCertDirectory = configured;
    EXPECT_EQ(PathOf(Bundle(settings)), target);
    // The failed file leaves nothing behind, not even a line break, and the configured folder is
    // still walked.
    EXPECT_EQ(Read(target), "C\nBUILT-IN");
    ASSERT_FALSE(lines.empty());
    // The trusted folder is walked first, so its error is the first line; it names the folder, not
    // the certificate.
    EXPECT_EQ(lines.front(), "Error in copying app certificates from: " + trusted);
}

// The older file setting naming a folder is passed over without a word.
TEST_P(DownloadCaBundleTest, TheFileSettingNamingAFolderIsIgnored) {
    WriteBuiltIn("ZEL Support", "BUILT-IN");
    DownloadCaSettings settings;
    // This folder is also the trusted one, and it is empty, so there are no extras and the
    // built-in path comes back instead of the target.
    settings.caCertPath = TrustedFolder();
    EXPECT_EQ(PathOf(Bundle(settings)), BuiltInPath("ZEL Support"));
    EXPECT_TRUE(lines.empty());
}

TEST_P(DownloadCaBundleTest, TheSettingsGiveTheFourValues) {
    const std::string configured = folder.Child("configured");
    const std::string file = folder.Child("single.cer");
    // An unset setting reads as false; the fixture starts with no settings.
    EXPECT_FALSE(ReadDownloadCaSettings().untrustedSitesAllowed);
    ASSERT_TRUE(SetSettingValueFileLocation(U8("_ZELClient_Download_CaCertDirectory"),
                                            BundleTestLocation(configured)));
    ASSERT_TRUE(SetSettingValueFileLocation(U8("_ZELClient_Download_CaCertPath"),
                                            BundleTestLocation(file)));
    ASSERT_TRUE(SetSettingValueBoolean(U8("_ZELClient_Download_IgnoreDefaultCaCerts"), true));
    ASSERT_TRUE(SetSettingValueBoolean(U8("_ZELClient_Download_UntrustedSites"), true));
    // Neither path was created on disk, so this also shows that reading the settings returns them
    // without requiring that they exist.
    const DownloadCaSettings settings = ReadDownloadCaSettings();
    EXPECT_TRUE(settings.untrustedSitesAllowed);
    EXPECT_TRUE(settings.ignoreDefaultCaCerts);
    EXPECT_EQ(settings.caCertDirectory, configured);
    EXPECT_EQ(settings.caCertPath, file);
}

TEST_P(DownloadCaBundleTest, IgnoringTheBuiltInBundleLeavesOnlyTheExtras) {
    WriteBuiltIn("ZEL Support", "BUILT-IN");
    DownloadCaSettings settings;
    settings.ignoreDefaultCaCerts = true;
    // Nothing added: the empty target, so that every checked handshake fails.
    EXPECT_EQ(PathOf(Bundle(settings)), target);
    EXPECT_EQ(Read(target), "");
    // The second call reuses the target of the first and now finds one extra; the built-in text
    // must still be absent although its file exists.
    Write(TrustedFolder() + "/a.crt", "A");
    EXPECT_EQ(PathOf(Bundle(settings)), target);
    EXPECT_EQ(Read(target), "A\n");
}

TEST_P(DownloadCaBundleTest, ATargetThatIsNoFileGivesTheBuiltInBundle) {
    // There is an extra to add, so only the unusable target can explain the built-in path: first a
    // path that does not exist, then a folder.
    Write(TrustedFolder() + "/a.crt", "A");
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(folder.Child("missing")), {})),
              BuiltInPath("ZEL Support"));
    EXPECT_EQ(PathOf(GetCaCertPath(BundleTestLocation(storage), {})), BuiltInPath("ZEL Support"));
}

// Extra certificates without a built-in bundle to follow them: the extras alone, and a log line.
TEST_P(DownloadCaBundleTest, AMissingBuiltInBundleAfterExtrasIsLogged) {
    Write(TrustedFolder() + "/a.crt", "A");
    // The target is still returned, since the extras already in it are usable without the built-in
    // text.
    EXPECT_EQ(PathOf(Bundle()), target);
    EXPECT_EQ(Read(target), "A\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "Error in copying default certificates from: " + BuiltInPath("ZEL Support"));
}

TEST_P(DownloadCaBundleTest, NonAsciiCertificateNamesAreTaken) {
    WriteBuiltIn("ZEL Support", "BUILT-IN");
    // The name is "été.crt" in UTF-8 bytes; it must be found under the C locale too, where those
    // bytes are not ASCII letters.
    Write(TrustedFolder() + "/\xc3\xa9t\xc3\xa9.crt", "E");
    EXPECT_EQ(PathOf(Bundle()), target);
    EXPECT_EQ(Read(target), "E\nBUILT-IN");
}

TEST_P(DownloadCaBundleTest, UntrustedSitesFollowTheirSetting) {
    EXPECT_FALSE(AllowUntrustedSites());
    // The second answer must follow the change at once, so the value may not be remembered from
    // the first call.
    ASSERT_TRUE(SetSettingValueBoolean(U8("_ZELClient_Download_UntrustedSites"), true));
    EXPECT_TRUE(AllowUntrustedSites());
}

// Runs every test above twice, once with each locale name as its parameter.
INSTANTIATE_TEST_SUITE_P(Locales, DownloadCaBundleTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
