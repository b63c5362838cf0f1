// The deployment record that the agent's inspector context hands to the inspectors: what the
// last registration learnt of the server and relay, the last relay selection, the computer id
// and the parameters of the action-site masthead.
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RegistrationState.h"
#include "agent/sites/masthead/EncryptionCertificate.h"
#include "agent/sites/masthead/Masthead.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLInfo.h"
#include "relevance/engine/contexts/InspectorDeploymentContext.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The host and port of the URL, empty when it has none.
std::string UrlAuthority(const URL& url) {
    try {
        const URLInfo info(url);
        if (!info.HasAuthority()) return {};
        return UTF8ToStd(info.Authority().UText());
    } catch (const DebuggableException&) {
        return {};
    }
}

// `recorded` when a registration recorded it, else the registration URL's authority; nothing from
// the first "/" on.
std::string RecordedOrRegistrationAuthority(OptionsManager& options, std::string recorded) {
    std::string name = std::move(recorded);
    if (name.empty()) {
        URL url;
        try {
            options.BuildRegistrationUrl(url);
        } catch (const DebuggableException&) {
            return {};
        }
        name = UrlAuthority(url);
    }
    return name.substr(0, name.find('/'));
}

std::vector<std::string> Names(const HashAlgorithms& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i)
        names.push_back(UTF8ToStd(list[i]));
    return names;
}

} // namespace

void RegistrationManager::TransferActionSiteMastheadInformation(const Masthead& masthead,
                                                                const FileLocation& file) {
    TransferActionSiteMastheadInformation(masthead.siteSerialNumber);
    RegistrationModuleState& state = RegistrationState();
    state.fipsRequired = masthead.requireFIPSCryptography;
    state.organization = masthead.organization;
    state.emailAddress = masthead.from;
    state.commonName = masthead.organizationCommonName;
    state.gatherURLPath = UTF8ToStd(masthead.gatherURL.UText());
    state.hasEncryptionCertificate = false;
    state.encryptionCertificate = InspectorCertificateData();
    try {
        const AutoX509 certificate = LoadEncryptionCertificate(file);
        state.encryptionCertificate = InspectorCertificateData(certificate.Get());
        state.hasEncryptionCertificate = true;
    } catch (const DebuggableException&) {
        // A masthead without a usable certificate has none to show.
    }
}

void RegistrationManager::GetDeploymentData(InspectorDeploymentData* data) const {
    if (data == nullptr) return;
    OptionsManager& options = OptionsManager::The();
    data->apparentServerDate = GetApparentServerDate().Microseconds();
    Instant selected;
    data->lastRelaySelectTime =
        options.GetLastRelaySelectTime(selected) ? selected.Microseconds() : 0;
    data->registrationServerVersion = options.GetRegistrationServerVersionString();
    data->relayVersion = options.GetRelayVersionString();
    data->relayUsingAuthentication = RegistrationState().relayUsingAuthentication;
    // The server the agent registers through: the relay control server once a registration named
    // it.
    data->registrationServerName =
        RecordedOrRegistrationAuthority(options, options.RelayControlServer());
    data->downloadServerName.clear();
    data->computerId = options.ComputerId();
    data->rootServerHostName = RecordedOrRegistrationAuthority(options, options.GetServerName());
    data->rootServerId = options.GetServerId();

    const RegistrationModuleState& state = RegistrationState();
    data->fipsRequired = state.fipsRequired;
    data->organization = state.organization;
    data->emailAddress = state.emailAddress;
    data->commonName = state.commonName;
    data->gatherURLPath = state.gatherURLPath;
    data->hasEncryptionCertificate = state.hasEncryptionCertificate;
    data->encryptionCertificate = state.encryptionCertificate;
    const AllowableHashAlgorithms& algorithms = AllowableHashAlgorithms::The();
    const HashAlgorithms signatures = algorithms.GetSignatureAlgorithms();
    const HashAlgorithms downloads = algorithms.GetDownloadAlgorithms();
    data->signatureHashAlgorithms = Names(signatures);
    data->downloadHashAlgorithms = Names(downloads);
    data->effectiveSignatureHashAlgorithm =
        UTF8ToStd(AllowableHashAlgorithms::StrongestHashAlgorithmFromList(signatures).Ref());
    data->effectiveDownloadHashAlgorithm =
        UTF8ToStd(AllowableHashAlgorithms::StrongestHashAlgorithmFromList(downloads).Ref());
}
