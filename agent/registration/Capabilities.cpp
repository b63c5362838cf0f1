// The capability tests: which features the server and the relay can take, by the versions the
// last registration stored; and which deployment services run on this machine.
#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationServices.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLEncoder.h"

namespace {

WinVersion StoredVersion(const std::string& text) {
    return WinVersionFromString(StdToUTF8Ref(text));
}

// threshold <= server, and then threshold <= relay when `withRelay`.
bool AtLeast(const RegistrationManager& manager, const WinVersion& threshold, bool withRelay) {
    if (!(threshold <= manager.LastServerVersion())) return false;
    return !withRelay || threshold <= manager.LastRelayVersion();
}

bool EvaluatesTrue(std::string_view expression) {
    std::string result;
    return Registration().EvaluateRelevanceAsString(expression, result) && result == "True";
}

} // namespace

WinVersion RegistrationManager::LastServerVersion() const {
    return StoredVersion(OptionsManager::The().GetRegistrationServerVersionString());
}

WinVersion RegistrationManager::LastRelayVersion() const {
    return StoredVersion(OptionsManager::The().GetRelayVersionString());
}

bool RegistrationManager::IsActivationsCompatible() const {
    static const WinVersion threshold = WinVersion::FromParts({6, 0, 0, 165});
    return AtLeast(*this, threshold, false);
}

bool RegistrationManager::IsEncryptionCompatible() const {
    static const WinVersion threshold = WinVersion::FromParts({7, 1, 1, 0});
    return AtLeast(*this, threshold, true);
}

bool RegistrationManager::IsUploadCompatible() const {
    static const WinVersion threshold = WinVersion::FromParts({4, 1, 3, 3});
    return threshold < LastServerVersion();
}

bool RegistrationManager::IsappLoggingCompatible() const {
    static const WinVersion threshold = WinVersion::FromParts({6, 0, 0, 148});
    return Control().IsUnregistered() || AtLeast(*this, threshold, false);
}

bool RegistrationManager::ServerNeedsBrokenUrls() const {
    static const WinVersion threshold = WinVersion::FromParts({6, 0, 0, 0});
    return LastServerVersion() < threshold;
}

bool RegistrationManager::ServerUsesRegisterMe60() const {
    static const WinVersion threshold = WinVersion::FromParts({6, 0, 0, 346});
    if (OptionsManager::The().RegisterWith51Relays()) return false;
    return threshold < LastServerVersion();
}

bool RegistrationManager::IsDynamicDownloadsCompatible() const {
    static const WinVersion threshold = WinVersion::FromParts({7, 2, 0, 0});
    return AtLeast(*this, threshold, true);
}

bool RegistrationManager::IsArchive64Compatible() const {
    static const WinVersion threshold = WinVersion::FromParts({7, 5, 0, 486});
    return AtLeast(*this, threshold, false);
}

bool RegistrationManager::IsAuthenticationCompatible() const {
    static const WinVersion threshold = WinVersion::FromParts({8, 5, 595, 0});
    return AtLeast(*this, threshold, true);
}

bool RegistrationManager::IsSignedReportCompatible() const {
    static const WinVersion threshold = WinVersion::FromParts({8, 5, 595, 0});
    return AtLeast(*this, threshold, false);
}

bool RegistrationManager::IsMailboxCompatible() const {
    static const WinVersion threshold = WinVersion::FromParts({8, 5, 862, 0});
    return AtLeast(*this, threshold, true);
}

bool RegistrationManager::IsShaNextCompatible() const {
    static const WinVersion threshold = WinVersion::FromParts({9, 1, 316, 0});
    return AtLeast(*this, threshold, false);
}

bool RegistrationManager::IsFastEvalCompatible() const {
    static const WinVersion threshold = WinVersion::FromParts({9, 3, 0, 0});
    return AtLeast(*this, threshold, true);
}

const ByteSet& RegistrationManager::Bug34879ByteSet(OptionsManager&) {
    return URLEncoder::Unreserved();
}

void RegistrationManager::HaveLocalServices(bool& mainGather, bool& relay) const {
    mainGather = false;
    relay = false;
    if (EvaluatesTrue("exists main gather service")) {
        mainGather = true;
        Registration().LogEntry("Exists main gather service.");
        return;
    }
    relay = EvaluatesTrue("exists relay service");
}

void RegistrationManager::HaveLocalServices(bool& mainGather, bool& relay, bool& pellmarch) const {
    HaveLocalServices(mainGather, relay);
    pellmarch = EvaluatesTrue("exists pellmarch service");
}
