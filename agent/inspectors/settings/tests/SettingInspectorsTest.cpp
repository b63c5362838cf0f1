// The setting and administrator inspectors over settings files of the test's own: lookups by
// name, listings, deleted items, values and digests (protected settings included), dates,
// enabled flags, the string cast, the settings of a custom site and the administrators.
#include "agent/inspectors/settings/Setting.h"
#include "agent/inspectors/sites/Site.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/UnixSettingStore.h"
#include "agent/settings/configfiles/TextObfuscator.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/sites/SiteMap.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorSettingsContext.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace corevocabulary;

constexpr std::int64_t cSecond = 1000000;
const char* const cEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// "secret" and its digest.
const char* const cSecretDigest =
    "2bb80d537b1da3e38bd30361aa855686bde0eacd7162fef6a25fe97bf527a25b";

// The protection as these tests need it: "{aes,1}" and the plain text.
class MarkingObfuscator : public textobfuscator::TextObfuscator {
public:
    MarkingObfuscator() { textobfuscator::InstallTextObfuscator(this); }
    ~MarkingObfuscator() override { textobfuscator::InstallTextObfuscator(nullptr); }
    AutoUString<UTF8> Obfuscate(const UStringRef<UTF8>& text) const override {
        return MakeUString(StdToUTF8Ref("{aes,1}" + UTF8ToStd(text)));
    }
    AutoUString<UTF8> Unobfuscate(const UStringRef<UTF8>& text) const override {
        std::string stored = UTF8ToStd(text);
        for (const char* mark : {"{aes,1}", "{obf}"})
            if (stored.rfind(mark, 0) == 0) stored = stored.substr(std::string(mark).size());
        return MakeUString(StdToUTF8Ref(stored));
    }
    AutoUString<UTF8> CheckAndUpgradeObfuscation(const UStringRef<UTF8>&) const override {
        return AutoUString<UTF8>();
    }
    void PurgeIVHistory() const override {}
    void FixPermissionOfSaltFiles() const override {}
    void FixPermissionOfIVHistoryFiles() const override {}
};

const SiteMap* customSite = nullptr;
const SiteMap* List() {
    return customSite;
}

// The client is the test program itself.
const FileLocation& Executable() {
    static const FileLocation self(
        StdToUTF8Ref(std::filesystem::read_symlink("/proc/self/exe").string()));
    return self;
}

class SettingsContext : public InspectorContext,
                        public InspectorSettingsContext,
                        public InspectorSiteContext,
                        public InspectorStorageContext,
                        public OpenSSLCryptoInspectorContext {
public:
    SettingsContext() {
        GetSiteList = &List;
        GetExecutableLocation = &Executable;
    }
    SettingStore<UnixSettingIterator>& GetInspectorSettingStore() const override {
        return UnixPlatform::ZELSettingStore();
    }
    SettingStore<UnixSettingIterator>& GetInspectorSitesStore() const override {
        return UnixPlatform::ZELSitesStore();
    }
    SettingStore<UnixSettingIterator>& Settings() const override {
        return UnixPlatform::ZELSettingStore();
    }
};

class SettingAnswers : public ConfigFilesFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        Replace(paths.client, "");
        SetConfigFileToReparse();
        ReparseConfigFile();
    }
    void TearDown() override { customSite = nullptr; }

    void SetClient(const std::string& section, const std::string& name, const std::string& value,
                   std::int64_t seconds = 1765000000) {
        ASSERT_TRUE(UnixPlatform::ZELSettingStore().Set(StdToUTF8Ref(section), StdToUTF8Ref(name),
                                                        StdToUTF8Ref(value),
                                                        Instant(seconds * cSecond), nullptr));
    }
    void Delete(const std::string& section, const std::string& name, std::int64_t seconds) {
        ASSERT_TRUE(UnixPlatform::ZELSettingStore().Clear(StdToUTF8Ref(section), StdToUTF8Ref(name),
                                                          Instant(seconds * cSecond), nullptr));
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    Testing::ScopedEnvironment zone{"TZ", "UTC"};
    SettingsContext context;
};

TEST_P(SettingAnswers, ALookupIgnoresCaseAndKeepsTheNameAsAsked) {
    SetClient("Client", "Setting_A", "one");
    EXPECT_EQ(Answer("name of setting \"SETTING_a\" of client"), "SETTING_a");
    EXPECT_EQ(Answer("value of setting \"SETTING_a\" of client"), "one");
    EXPECT_EQ(Answer("names of settings of client"), "Setting_A");
    EXPECT_EQ(Answer("exists setting \"\" of client"), "False");
    EXPECT_EQ(Answer("exists setting \"Setting_B\" of client"), "False");
}

TEST_P(SettingAnswers, TheListingIsOneLevelBelowTheSection) {
    SetClient("Client", "a", "1");
    ASSERT_TRUE(Set("Software\\Tarnel\\Morvane\\Settings\\Client\\a\\deeper", "value", "2"));
    SetClient("Client", "b", "3");
    SetClient("Other", "c", "4");
    EXPECT_EQ(Answer("names of settings of client"), "a; b");
    EXPECT_EQ(Answer("(name of it, value of it) of settings of client"), "a, 1; b, 3");
}

TEST_P(SettingAnswers, ADeletedItemIsFoundButHasNoValue) {
    SetClient("Client", "kept", "yes");
    SetClient("Client", "gone", "enabled", 1765000000);
    Delete("Client", "gone", 1765000100);
    EXPECT_EQ(Answer("exists setting \"gone\" of client"), "True");
    EXPECT_EQ(Answer("exists value of setting \"gone\" of client"), "False");
    EXPECT_EQ(Answer("exists sha256 of setting \"gone\" of client"), "False");
    EXPECT_EQ(Answer("exists (setting \"gone\" of client as string)"), "False");
    EXPECT_EQ(Answer("effective date of setting \"gone\" of client"),
              "Sat, 06 Dec 2025 05:48:20 +0000");
    EXPECT_EQ(Answer("enabled of setting \"gone\" of client"), "False");
    EXPECT_EQ(Answer("names of settings of client"), "kept");
}

TEST_P(SettingAnswers, WhenTheLastItemsAreDeletedTheListingEndsCleanly) {
    SetClient("Client", "first", "1");
    SetClient("Client", "second", "2");
    SetClient("Client", "third", "3");
    Delete("Client", "second", 1765000100);
    Delete("Client", "third", 1765000100);
    EXPECT_EQ(Answer("names of settings of client"), "first");
    EXPECT_EQ(Answer("number of settings of client"), "1");
    Delete("Client", "first", 1765000100);
    EXPECT_EQ(Answer("number of settings of client"), "0");
}

TEST_P(SettingAnswers, AnEmptyValue) {
    SetClient("Client", "empty", "");
    EXPECT_EQ(Answer("value of setting \"empty\" of client = \"\""), "True");
    EXPECT_EQ(Answer("sha256 of setting \"empty\" of client"), cEmptyDigest);
    EXPECT_EQ(Answer("enabled of setting \"empty\" of client"), "False");
    EXPECT_EQ(Answer("setting \"empty\" of client as string"), "empty=");
}

TEST_P(SettingAnswers, EnabledIgnoresCaseButNotBlanks) {
    struct Case {
        const char* value;
        const char* enabled;
    };
    for (const Case& c :
         {Case{"enabled", "True"}, Case{"ENABLED", "True"}, Case{"EnAbLeD", "True"},
          Case{"enabled ", "False"}, Case{"disabled", "False"}, Case{"1", "False"}}) {
        SetClient("Client", "flag", c.value);
        EXPECT_EQ(Answer("enabled of setting \"flag\" of client"), c.enabled) << c.value;
    }
}

TEST_P(SettingAnswers, ValueDigestDateAndCast) {
    SetClient("Client", "name", "secret", 1765965000);
    EXPECT_EQ(Answer("sha256 of setting \"name\" of client"), cSecretDigest);
    EXPECT_EQ(Answer("effective date of setting \"name\" of client"),
              "Wed, 17 Dec 2025 09:50:00 +0000");
    EXPECT_EQ(Answer("setting \"NAME\" of client as string"), "NAME=secret");
    ASSERT_TRUE(Set("Software\\Tarnel\\Morvane\\Settings\\Client\\undated", "value", "x"));
    EXPECT_EQ(Answer("exists effective date of setting \"undated\" of client"), "False");
}

TEST_P(SettingAnswers, AProtectedSettingShowsOnlyItsCurrentProtectedForm) {
    const MarkingObfuscator obfuscator;
    const std::string name = "_ZELClient_Comm_ProxyPass";
    SetClient("Client", name, "");
    struct Case {
        const char* stored;
        const char* value;
    };
    for (const Case& c : {Case{"{aes,1}secret", "{aes,1}secret"}, Case{"{obf}secret", nullptr},
                          Case{"secret", nullptr}}) {
        ASSERT_TRUE(configobfuscator::UpdatePasswordFile(configobfuscator::ZELClientOBFFile,
                                                         U8("ZELClient_Comm_ProxyPass"),
                                                         StdToUTF8Ref(c.stored)));
        EXPECT_EQ(Answer("exists value of setting \"" + name + "\" of client"),
                  c.value == nullptr ? "False" : "True")
            << c.stored;
        if (c.value != nullptr) {
            EXPECT_EQ(Answer("value of setting \"" + name + "\" of client"), c.value);
        }
        // The digest is that of the plain text, whatever the form.
        EXPECT_EQ(Answer("sha256 of setting \"" + name + "\" of client"), cSecretDigest)
            << c.stored;
        // The configuration file holds no value for it.
        EXPECT_EQ(Answer("setting \"" + name + "\" of client as string"), name + "=");
    }
}

TEST_P(SettingAnswers, TheDigestIsOfTheTextInTheExchangeSet) {
    // Until start-up names it, the exchange set is US-ASCII: what it cannot hold, and bytes that
    // are not UTF-8, become "?" before the digest is taken.
    SetClient("Client", "text", "a\xff\xc3");
    EXPECT_EQ(Answer("sha256 of setting \"text\" of client"),
              "82f6c261229c79b28cc25d08cdc799131c3f29dcaeda5ee6d0a23699cd5926a4");
    SetClient("Client", "text", "a\xc3\xa9");
    EXPECT_EQ(Answer("sha256 of setting \"text\" of client"),
              "5289f1df3e143b323d3d26e0816d7b06572117be0544accbfd230e8914ed1edc");
}

TEST_P(SettingAnswers, ACustomSitesSettingsAreFoundUnderItsInternalName) {
    const SiteMap entry(FileLocation(U8("/nowhere/CustomSite_x")), U8("CustomSite_x"),
                        U8("http://relay/cgi-bin/custom_x"),
                        SiteType(true, 0, U8(""), U8("t"), false), 1, Instant(0), Instant(0), 0, 1,
                        ManyVersion{1}, 0, 0);
    customSite = &entry;
    ASSERT_TRUE(UnixPlatform::ZELSitesStore().Set(U8("CustomSite_x"), U8("color"), U8("blue"),
                                                  Instant(1765000000 * cSecond), nullptr));
    ASSERT_TRUE(UnixPlatform::ZELSitesStore().Set(U8("Shown Name"), U8("color"), U8("red"),
                                                  Instant(1765000000 * cSecond), nullptr));
    SetClient("CustomSites", "CustomSite_x", "Shown Name", 1765965000);
    EXPECT_EQ(Answer("value of setting \"color\" of site \"custom_x\""), "blue");
    EXPECT_EQ(Answer("values of settings of site \"custom_x\""), "blue");
    EXPECT_EQ(Answer("custom site subscription effective date \"CustomSite_x\""),
              "Wed, 17 Dec 2025 09:50:00 +0000");
    EXPECT_EQ(Answer("exists custom site subscription effective date \"Shown Name\""), "False");
}

TEST_P(SettingAnswers, AdministratorsAreTheItemsThatAllow) {
    SetClient("Administrators", "first", "Allow");
    SetClient("Administrators", "second", "deny");
    SetClient("Administrators", "third", "ALLOW");
    SetClient("Administrators", "fourth", "allowed");
    SetClient("Administrators", "fifth", "allow");
    Delete("Administrators", "fifth", 1765000100);
    EXPECT_EQ(Answer("names of administrators of client"), "first; third");
    EXPECT_EQ(Answer("name of administrator \"FIRST\" of client"), "FIRST");
    for (const char* other : {"second", "fourth", "fifth", "sixth", ""})
        EXPECT_EQ(Answer(std::string("exists administrator \"") + other + "\" of client"), "False")
            << other;
    EXPECT_EQ(Answer("enabled of administrative rights of client"), "True");
}

TEST_P(SettingAnswers, NotInAContextWithoutTheSettingsInterface) {
    for (const char* text : {"names of settings of client", "exists setting \"a\" of client",
                             "exists custom site subscription effective date \"a\"",
                             "names of administrators of client"})
        EXPECT_EQ(RelevanceAnswer(text, nullptr), "evaluate: NoInspectorContext") << text;
}

INSTANTIATE_TEST_SUITE_P(Locales, SettingAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(SettingVocabulary, PhrasesTypesAndFingerprints) {
    const FingerprintFunction unknown = nullptr;
    const FingerprintFunction pure = &DependsOnlyOnParameters;
    EXPECT_EQ(TypeNamed("setting").Fingerprint(), nullptr);
    EXPECT_EQ(TypeNamed("administrative rights").Fingerprint(), nullptr);
    ExpectProperties({
        {"client", "setting", "settings", "", "setting", pure},
        {"client", "setting", "settings", "string", "setting", unknown},
        {"site", "setting", "settings", "", "setting", pure},
        {"site", "setting", "settings", "string", "setting", unknown},
        {"setting", "name", "names", "", "string", unknown},
        {"setting", "value", "values", "", "string", unknown},
        {"setting", "sha256", "sha256s", "", "string", unknown},
        {"setting", "effective date", "effective dates", "", "time", unknown},
        {"setting", "enabled", "enableds", "", "boolean", unknown},
        {"", "custom site subscription effective date", "custom site subscription effective dates",
         "string", "time", unknown},
        {"client", "administrator", "administrators", "string", "setting", unknown},
        {"client", "administrator", "administrators", "", "setting", pure},
        {"client", "administrative rights", "administrative rightss", "", "administrative rights",
         unknown},
        {"administrative rights", "enabled", "enableds", "", "boolean", unknown},
    });
    ExpectCasts({{"setting", "string", "string", unknown}});
}

} // namespace
