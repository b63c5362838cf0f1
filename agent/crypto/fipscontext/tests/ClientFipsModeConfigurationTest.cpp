// The FIPS mode configuration: the client setting against the masthead's answer, the masthead
// header's values, what is at the masthead's path, and which reading failures reach the caller.
#include "agent/crypto/fipscontext/ClientFipsModeConfiguration.h"

#include "agent/masthead/MastheadErrors.h"
#include "agent/masthead/tests/MastheadFileText.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

using MastheadTesting::Entity;
using MastheadTesting::Signed;

class ClientFipsModeConfigurationTest : public ConfigFilesFixture {
protected:
    void SetUp() override { UseSetting(std::nullopt); }

    // Stores the client setting, or leaves the client settings without it.
    void UseSetting(const std::optional<std::string>& value) {
        Replace(paths.client, "");
        if (!value) return;
        ASSERT_TRUE(ZELClientSettingStore().SetString(U8("_ZELClient_Cryptography_FipsMode"),
                                                      EncodingCast<UStringRef<UTF8>>(*value)));
    }
    // A masthead file with the given header fields.
    std::string Masthead(const std::string& fields, const std::string& name = "masthead.azqm") {
        return folder.WriteFile(name, Signed(Entity(fields)));
    }
    static FileLocation At(const std::string& path) {
        return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
    }
};

TEST_F(ClientFipsModeConfigurationTest, TheSettingDecidesOrLeavesTheChoiceToTheMasthead) {
    struct Case {
        const char* setting; // nullptr: absent
        FipsModeConfiguration withoutMasthead;
        FipsModeConfiguration withMasthead;
    };
    const Case cases[] = {
        {"required", FipsEnabledBySetting, FipsEnabledBySetting},
        {"REQUIRED", FipsEnabledBySetting, FipsEnabledBySetting},
        {"ReQuIrEd", FipsEnabledBySetting, FipsEnabledBySetting},
        {"none", FipsDisabledBySetting, FipsDisabledBySetting},
        {"None", FipsDisabledBySetting, FipsDisabledBySetting},
        {"NONE", FipsDisabledBySetting, FipsDisabledBySetting},
        // Anything else leaves the choice to the masthead, as no setting does.
        {"optional", FipsDisabledByDefault, FipsEnabledByMasthead},
        {"", FipsDisabledByDefault, FipsEnabledByMasthead},
        {"required ", FipsDisabledByDefault, FipsEnabledByMasthead},
        {" none", FipsDisabledByDefault, FipsEnabledByMasthead},
        {"requ", FipsDisabledByDefault, FipsEnabledByMasthead},
        {"requireds", FipsDisabledByDefault, FipsEnabledByMasthead},
        {"0", FipsDisabledByDefault, FipsEnabledByMasthead},
        {nullptr, FipsDisabledByDefault, FipsEnabledByMasthead},
    };
    for (const Case& c : cases) {
        const std::string label = c.setting ? c.setting : "<absent>";
        UseSetting(c.setting ? std::optional<std::string>(c.setting) : std::nullopt);
        EXPECT_EQ(ClientFipsModeConfiguration(false), c.withoutMasthead) << label;
        EXPECT_EQ(ClientFipsModeConfiguration(true), c.withMasthead) << label;
    }
}

TEST_F(ClientFipsModeConfigurationTest, TheMastheadHeaderRequiresFipsWhenItIsANonZeroNumber) {
    struct Case {
        const char* fields;
        bool required;
    };
    const Case cases[] = {
        {"x-zel-require-fips-cryptography: 1\n", true},
        {"X-Zel-Require-Fips-Cryptography: 1 \n", true},
        {"x-zel-require-fips-cryptography: 42\n", true},
        {"x-zel-require-fips-cryptography: 0\n", false},
        {"Subject: no fips field\n", false},
        // Not a number: the header counts as absent.
        {"x-zel-require-fips-cryptography: yes\n", false},
        {"x-zel-require-fips-cryptography: 4294967296\n", false},
        {"x-zel-require-fips-cryptography:\n", false},
        // The later field replaces the earlier one; one that is no number changes nothing.
        {"x-zel-require-fips-cryptography: 1\nx-zel-require-fips-cryptography: 0\n", false},
        {"x-zel-require-fips-cryptography: 1\nx-zel-require-fips-cryptography: on\n", true},
    };
    for (const Case& c : cases) {
        const FileLocation masthead = At(Masthead(c.fields));
        EXPECT_EQ(MastheadRequiresFIPSCryptography(masthead), c.required) << c.fields;
        EXPECT_EQ(ClientFipsModeConfiguration(masthead),
                  c.required ? FipsEnabledByMasthead : FipsDisabledByDefault)
            << c.fields;
    }
}

TEST_F(ClientFipsModeConfigurationTest, TheSettingOverridesTheMastheadFile) {
    const FileLocation requiring = At(Masthead("x-zel-require-fips-cryptography: 1\n"));
    const FileLocation notRequiring = At(Masthead("Subject: s\n", "plain.azqm"));
    UseSetting("None");
    EXPECT_EQ(ClientFipsModeConfiguration(requiring), FipsDisabledBySetting);
    UseSetting("REQUIRED");
    EXPECT_EQ(ClientFipsModeConfiguration(notRequiring), FipsEnabledBySetting);
}

TEST_F(ClientFipsModeConfigurationTest, OnlyARegularFileAtThePathIsRead) {
    const std::string masthead = Masthead("x-zel-require-fips-cryptography: 1\n");
    const std::string folderPath = folder.Child("a-folder");
    ASSERT_EQ(::mkdir(folderPath.c_str(), 0700), 0);
    const std::string dangling = folder.Child("dangling");
    ASSERT_EQ(::symlink(folder.Child("nothing").c_str(), dangling.c_str()), 0);
    const std::string linked = folder.Child("linked");
    ASSERT_EQ(::symlink(masthead.c_str(), linked.c_str()), 0);

    struct Case {
        std::string path;
        FipsModeConfiguration expected;
    };
    const Case cases[] = {
        {folder.Child("absent.azqm"), FipsDisabledByDefault},
        {folder.Child("absent-folder/masthead.azqm"), FipsDisabledByDefault},
        {folderPath, FipsDisabledByDefault},
        {dangling, FipsDisabledByDefault},
        // A link to a masthead file is read as the file.
        {linked, FipsEnabledByMasthead},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClientFipsModeConfiguration(At(c.path)), c.expected) << c.path;

    // Without a masthead file the setting still decides.
    UseSetting("required");
    EXPECT_EQ(ClientFipsModeConfiguration(At(folderPath)), FipsEnabledBySetting);
    EXPECT_EQ(ClientFipsModeConfiguration(At(folder.Child("absent.azqm"))), FipsEnabledBySetting);
}

TEST_F(ClientFipsModeConfigurationTest, AFileThatIsNotAMastheadFailsWhateverTheSetting) {
    struct Case {
        std::string content;
        const char* error;
    };
    const Case cases[] = {
        {"", "NotASignedMessage"},
        {"x-zel-require-fips-cryptography: 1\n\nplain text\n", "NotASignedMessage"},
        {Signed("Content-Type: text/plain\n\nx-zel-require-fips-cryptography: 1\n"),
         "NotAMasthead"},
        {"Content-Type: multipart/signed; boundary=x\n\nno parts\n", "MultipartFirstPartMissing"},
    };
    for (const char* setting : {"required", "none", "optional"}) {
        UseSetting(setting);
        for (const Case& c : cases) {
            const FileLocation location = At(folder.WriteFile("broken.azqm", c.content));
            for (const bool throughConfiguration : {false, true}) {
                try {
                    if (throughConfiguration)
                        ClientFipsModeConfiguration(location);
                    else
                        MastheadRequiresFIPSCryptography(location);
                    ADD_FAILURE() << c.error << " not thrown, setting " << setting;
                } catch (const DebuggableException& error) {
                    EXPECT_STREQ(error.what(), c.error) << "setting " << setting;
                }
            }
        }
    }
}

TEST_F(ClientFipsModeConfigurationTest, ReadingAMissingMastheadDirectlyIsAFileError) {
    EXPECT_THROW(MastheadRequiresFIPSCryptography(At(folder.Child("absent.azqm"))),
                 FileNotFoundError);
}

TEST_F(ClientFipsModeConfigurationTest, AnUnreadableMastheadFileFailsWithTheFileError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    const std::string masthead = Masthead("x-zel-require-fips-cryptography: 1\n");
    ASSERT_EQ(::chmod(masthead.c_str(), 0), 0);
    EXPECT_THROW(ClientFipsModeConfiguration(At(masthead)), FilePermissionError);
}

} // namespace
