// Choosing the deployment's content encoding name: the masthead first, then the settings (the
// content encoding setting before the deployment one), then the platform default; an unreadable
// masthead never fails the choice.
#include "tools/query/contentlist/ClientGetDeploymentEncodingName.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/text/charset/CharacterSetNames.h"

#include <optional>
#include <ostream>
#include <string>

namespace {

std::string Masthead(const std::string& fields) {
    return "Content-Type: multipart/signed; boundary=\"sig\"\n\n--sig\n" + fields +
           "Content-Type: multipart/related; type=\"application/x-dravin-site-masthead\"; "
           "boundary=\"b\"\n\n--b\n\nDescription\n--b--\n--sig\n\nsignature\n--sig--\n";
}

struct Case {
    const char* what;
    std::optional<std::string> masthead; // file content; none: no file
    std::optional<std::string> zqvSetting;
    std::optional<std::string> deploymentSetting;
    const char* expected; // null: the platform default
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what;
}

class ClientGetDeploymentEncodingNameTest : public ConfigFilesFixture,
                                            public testing::WithParamInterface<Case> {
protected:
    void SetUp() override { Replace(paths.client, ""); }
    static void Store(const char* name, const std::optional<std::string>& value) {
        if (!value) return;
        ASSERT_TRUE(ZELClientSettingStore().SetString(EncodingCast<UStringRef<UTF8>>(name),
                                                      EncodingCast<UStringRef<UTF8>>(*value)));
    }
};

TEST_P(ClientGetDeploymentEncodingNameTest, ChoosesTheFirstSourceThatNamesASet) {
    const Case& c = GetParam();
    Store("_ZELClient_ZqvEncoding_IANAName", c.zqvSetting);
    Store("_ZELClient_DeploymentEncoding_IANAName", c.deploymentSetting);
    const std::string path =
        c.masthead ? folder.WriteFile("actionsite.azqm", *c.masthead) : folder.Child("absent");
    const std::string expected = c.expected ? c.expected : GetDefaultCharacterSetName();
    EXPECT_EQ(ClientGetDeploymentEncodingName(FileLocation(EncodingCast<UStringRef<UTF8>>(path))),
              expected);
}

const std::string zqvMasthead = Masthead("x-zel-zqv-charset: windows-1252\n");
const std::string reportOnlyMasthead = Masthead("x-zel-report-charset: UTF-16\n");
const std::string emptyMasthead = Masthead("x-zel-zqv-charset: \n");

INSTANTIATE_TEST_SUITE_P(
    Sources, ClientGetDeploymentEncodingNameTest,
    testing::Values(
        Case{"masthead wins", zqvMasthead, "koi8-r", "iso-8859-2", "windows-1252"},
        Case{"content setting wins", emptyMasthead, "koi8-r", "iso-8859-2", "koi8-r"},
        Case{"report name is not the content name", reportOnlyMasthead, std::nullopt, "iso-8859-2",
             "iso-8859-2"},
        Case{"deployment setting by default", emptyMasthead, std::nullopt, "iso-8859-2",
             "iso-8859-2"},
        Case{"an empty content setting is not absent", emptyMasthead, "", "iso-8859-2", nullptr},
        Case{"nothing named", emptyMasthead, std::nullopt, std::nullopt, nullptr},
        Case{"no masthead", std::nullopt, "koi8-r", std::nullopt, "koi8-r"},
        Case{"no masthead, no settings", std::nullopt, std::nullopt, std::nullopt, nullptr},
        Case{"malformed masthead", std::string("x-zel-zqv-charset: big5\n\nnot signed\n"),
             std::nullopt, "iso-8859-2", "iso-8859-2"},
        Case{"truncated masthead", zqvMasthead.substr(0, zqvMasthead.find("--b--")), std::nullopt,
             std::nullopt, nullptr}));

} // namespace
