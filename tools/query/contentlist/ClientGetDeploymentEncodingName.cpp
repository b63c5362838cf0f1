// Choosing the deployment's content encoding name for the query tools.
#include "tools/query/contentlist/ClientGetDeploymentEncodingName.h"

#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/encodings/MastheadEncodingNames.h"
#include "foundation/io/fileio/UnixFileItem.h"
#include "foundation/text/charset/CharacterSetNames.h"

namespace {

std::string MastheadContentEncodingName(const FileLocation& masthead) {
    // Most computers that run the query tools have no masthead: not trying saves raising the
    // failure to open it.
    UnixPlatform::FileItem item;
    if (item.Lookup(masthead) != 0) return {};
    try {
        std::string report;
        std::string zqv;
        GetEncodingNamesFromMasthead(masthead, report, zqv);
        return zqv;
    } catch (...) {
        // An unreadable or malformed masthead leaves the choice to the settings.
        return {};
    }
}

std::string SettingsContentEncodingName() {
    ZELSettingsSubsection& client = ZELClientSettingStore();
    const AutoUString<UTF8> deployment =
        client.GetStringWithDefault(U8("_ZELClient_DeploymentEncoding_IANAName"), U8(""));
    const AutoUString<UTF8> zqv =
        client.GetStringWithDefault(U8("_ZELClient_ZqvEncoding_IANAName"), deployment.Ref());
    std::string name;
    if (!ClientUTF8ToLocal(zqv.Ref(), name, "ClientGetDeploymentEncodingName")) name.clear();
    return name;
}

} // namespace

std::string ClientGetDeploymentEncodingName(const FileLocation& masthead) {
    std::string name = MastheadContentEncodingName(masthead);
    if (name.empty()) {
        try {
            name = SettingsContentEncodingName();
        } catch (...) {
            // Settings that cannot be read name nothing; the platform default follows.
            name.clear();
        }
    }
    if (name.empty()) name = GetDefaultCharacterSetName();
    return name;
}
