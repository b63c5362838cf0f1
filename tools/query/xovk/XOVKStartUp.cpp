// xovk's start-up steps before the window.
#include "tools/query/xovk/XOVKStartUp.h"

#include "agent/crypto/CryptoSetUp.h"
#include "agent/eval/context/InspectorLibraryList.h"
#include "agent/secrets/StoredValueProtection.h"
#include "agent/settings/process/ExecutableLocation.h"
#include "files/storage/StoragePath.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "tools/query/contentlist/ClientGetDeploymentEncodingName.h"
#include "tools/query/options/OVKOptionsManager.h"
#include "tools/query/ovk/OVKCryptoSetUpContext.h"
#include "tools/query/startup/QueryToolStartUp.h"

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

const char cDefaultMastheadPath[] = "/etc/opt/ZELClient/actionsite.azqm";
constexpr int cFailureStatus = -1; // seen by the parent as 255
// Every message level of the crypto set-up; there is no sink to write them to.
constexpr unsigned long cAllCryptoMessages = 65535;

} // namespace

FileLocation XOVKMastheadLocation() {
    if (const char* configured = std::getenv("ZELClientActionMastheadPath"))
        return UnixPlatform::FileLocation(configured);
    std::fprintf(stderr, "ZELClientActionMastheadPath not set, using %s\n", cDefaultMastheadPath);
    return UnixPlatform::FileLocation(cDefaultMastheadPath);
}

bool SetUpXOVKCrypto(const FileLocation& masthead) {
    // Kept to the end of the process: the crypto set-up holds on to it.
    static auto* context = new OVKCryptoSetUpContext;
    SetCryptoSetUpContext(*context);
    textobfuscator::InstallStoredValueProtection();
    try {
        return RefreshFipsModeFromConfiguration(masthead, nullptr, cAllCryptoMessages);
    } catch (...) {
        std::fputs("Unexpected exception from RefreshFipsModeFromConfiguration.\n", stderr);
    }
    return false;
}

std::optional<int> PrepareXOVK(int argc, char** argv) {
    StoragePath::SetExecutableLocation(ExecutableLocation(argc, argv));
    initSignals();
    ::umask(002);
    if (!SetStorageLocationFromOptions()) return cFailureStatus;
    StoragePath::SetLibLocation(OVKOptionsManager::The().LibLocation());

    // The masthead's path and the local character set are taken from the environment's locale
    // (the C locale would refuse every byte above 127 and make the local set US-ASCII).
    std::setlocale(LC_CTYPE, "");
    const FileLocation masthead = XOVKMastheadLocation();
    InitializeEncoding(ClientGetDeploymentEncodingName(masthead), false);
    if (!SetUpXOVKCrypto(masthead)) return cFailureStatus;
    AddApplicationToModuleList();
    return std::nullopt;
}
