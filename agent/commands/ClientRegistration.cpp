// Registration, certificate refresh and over-the-air enrolment.
#include "agent/commands/ClientRegistration.h"

#include "agent/control/ControlManager.h"
#include "agent/control/instance/ClientPlatform.h"
#include "agent/control/log/AgentLog.h"
#include "agent/crypto/CryptoSetUp.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/main/commands/CommandMessages.h"
#include "agent/main/commands/MastheadDerivedKeysEncryptor.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/service/ClientService.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/configfiles/TextObfuscator.h"
#include "agent/sites/RetryTimer.h"
#include "agent/webserver/tls/TLSCipherList.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/platformhelpers/MainThread.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <vector>

namespace {

void Say(const std::string& text) {
    CommandLineLogCallback(text.c_str());
}

std::string DiagnosticOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        const char* text = caught.what();
        return text != nullptr && *text != '\0' ? text : "(unrepresentable error)";
    } catch (...) {
        return "(unrepresentable error)";
    }
}

bool Exists(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    return info.Set(location) == 0 && info.Exists();
}

FileLocation ClientCertificateFile(OptionsManager& options) {
    return options.KeyStorageLocation().Child(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE);
}

// Starts the agent in a grandchild, so that the caller goes on and ends with its own failure
// while the start command replaces only the grandchild.
void StartClientInBackground() {
    // Printed lines are not to be printed twice by the children.
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return;
    if (child == 0) {
        if (::fork() == 0) {
            if (!StartClient()) Say("Could not restart ZELClient.");
            std::fflush(stdout);
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
}

// StartClient, which writes out the printed lines before a start replaces the process.
void StartClientOrSay() {
    if (!StartClient()) Say("Could not restart ZELClient.");
}

// The texts that tell the two commands apart.
struct CommandTexts {
    const char* cannotStop;
    const char* initializing;
    const char* sending;
    const char* succeeded;
    const char* failed;
};

const CommandTexts kRegisterTexts{
    "Aborting key exchange because ZELClient can't be stopped.",
    "\nInitializing for key exchange.",
    "Sending key exchange request to ",
    "Successfully collected client certificate.",
    "Error collecting client certificate",
};

const CommandTexts kRefreshTexts{
    "Aborting client certificate refresh because ZELClient can't be stopped.",
    "\nInitializing for client certificate refresh.",
    "Sending certificate update request to ",
    "Successfully updated client certificate.",
    "Error updating client certificate",
};

std::string FailureText(const char* failed, const std::string& message) {
    return message.empty() ? std::string(failed)
                           : std::string(failed) + " with server message: " + message;
}

// The shared course of both commands; `refresh` selects the renewal.
bool RunKeyExchangeCommand(const std::string& password, const std::string& relay, bool refresh) {
    const CommandTexts& texts = refresh ? kRefreshTexts : kRegisterTexts;
    if (!CommandRunFromCorrectUser()) return false;
    bool running = false;
    if (!ClientIsRunning(running)) {
        Say("Can't tell if ZELClient is running. Assumed not running.");
        running = false;
    }
    if (running && !StopClient()) {
        Say(texts.cannotStop);
        return false;
    }
    // An agent this command stopped runs again whatever way the command fails.
    const auto failed = [running] {
        if (running) StartClientInBackground();
        return false;
    };
    try {
        Say(texts.initializing);
        MinimalInitialization();
        std::string url;
        if (!BuildRelayUrl(relay, url)) return failed();
        OptionsManager& options = OptionsManager::The();
        bool present = false;
        try {
            present = ExistsValidCredentials(options.ComputerId(), refresh);
        } catch (...) {
            present = false;
        }
        if (!refresh && present) {
            Say("Aborting key exchange because valid credentials already exist.");
            StartClientOrSay();
            return true;
        }
        if (refresh && !present) {
            Say("Aborting client certificate refresh because credentials are not in place.");
            return failed();
        }
        Say(texts.sending + url);
        std::uint64_t computerId = options.ComputerId();
        std::string message;
        ClientAuthentication& authentication = ClientAuthentication::The();
        const FileLocation& masthead = UnixPlatform::ActionMasthead();
        const bool done = refresh ? authentication.UpdateAuthenticationCertificate(
                                        computerId, masthead, options.KeyStorageLocation(), url,
                                        cKeyExchangeUser, password, message)
                                  : authentication.GetAuthenticationCertificate(
                                        computerId, masthead, options.KeyStorageLocation(), url,
                                        cKeyExchangeUser, password, message);
        if (!done) {
            Say(FailureText(texts.failed, message));
            return failed();
        }
        if (!refresh && options.ComputerId() == 0) options.SetComputerId(computerId);
        Say(texts.succeeded);
        StartClientOrSay();
        return true;
    } catch (...) {
        failed();
        throw;
    }
}

// The relay texts of one list setting: trimmed, split at ";", each made a manual relay URL.
void AppendRelayList(OptionsManager& options, const std::string& list,
                     std::vector<std::string>& candidates) {
    const auto first = list.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string::npos) return;
    const auto last = list.find_last_not_of(" \t\n\v\f\r");
    const std::string trimmed = list.substr(first, last - first + 1);
    std::size_t start = 0;
    while (start <= trimmed.size()) {
        const auto end = std::min(trimmed.find(';', start), trimmed.size());
        const std::string item = trimmed.substr(start, end - start);
        if (!item.empty()) {
            URL url;
            options.BuildManualRelayUrl(item, url);
            const std::string text = UTF8ToStd(url.UText());
            if (!text.empty()) candidates.push_back(text);
        }
        start = end + 1;
    }
}

void AppendRelay(const URLPath& url, std::vector<std::string>& candidates) {
    std::string text = UTF8ToStd(url.UText());
    if (!text.empty()) candidates.push_back(std::move(text));
}

TimeInterval Seconds(std::uint32_t seconds) {
    return TimeInterval(static_cast<std::int64_t>(seconds) * 1000000);
}

} // namespace

bool CommandRunFromCorrectUser() {
    if (::getuid() == 0) return true;
    Say("Aborting key exchange because you are not root.");
    return false;
}

bool MinimalInitialization() {
    RequireMainThread();
    OptionsManager& options = OptionsManager::The();
    PlatformStoragePathSetup();
    if (!RefreshFipsModeFromConfiguration(UnixPlatform::ActionMasthead(), CommandLineLogCallback,
                                          2))
        return false;
    options.LoadAutoProxyServerAndPort();
    options.RefreshCommunicationControls(false);
    return true;
}

std::string SchemeAndAuthority(const std::string& text, const std::string& defaultPort) {
    std::string scheme = "http";
    std::string rest = text;
    const auto mark = text.find("://");
    if (mark != std::string::npos) {
        if (mark > 0) scheme = text.substr(0, mark);
        rest = text.substr(mark + 3);
    }
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (!defaultPort.empty()) {
        const auto colon = authority.rfind(':');
        const auto bracket = authority.rfind(']');
        const bool hasPort = colon != std::string::npos &&
                             (bracket == std::string::npos || colon > bracket) &&
                             colon + 1 < authority.size();
        if (!hasPort) {
            if (colon != std::string::npos && colon + 1 == authority.size()) authority.pop_back();
            authority += ":" + defaultPort;
        }
    }
    return scheme + "://" + authority;
}

std::string RelayPortOfGatherUrl(const URL& gatherUrl) {
    const std::string authority = SchemeAndAuthority(UTF8ToStd(gatherUrl.UText()));
    const auto host = authority.find("://") + 3;
    const auto colon = authority.rfind(':');
    const auto bracket = authority.rfind(']');
    if (colon == std::string::npos || colon < host ||
        (bracket != std::string::npos && colon < bracket) || colon + 1 == authority.size())
        return cDefaultRelayPort;
    const std::string port = authority.substr(colon + 1);
    if (port.find_first_not_of("0123456789") != std::string::npos) return cDefaultRelayPort;
    return std::to_string(std::stoul(port));
}

bool BuildRelayUrl(const std::string& relay, std::string& url) {
    url = relay;
    if (url.empty()) {
        const FileLocation& file = UnixPlatform::ActionMasthead();
        Masthead masthead;
        try {
            // The commands have no evaluation context: every masthead is relevant.
            EveryMastheadRelevant guard;
            masthead.Load(file, file, guard);
        } catch (...) {
            const AutoUString<UTF8> path = file.GetDisplayPath();
            Say("Error loading masthead 1 from: " +
                (path.IsEmpty() ? std::string("(unrepresentable location)") : UTF8ToStd(path)) +
                " Error: " + DiagnosticOf(std::current_exception()));
            return false;
        }
        try {
            OptionsManager::The().SetRequireTLS12(masthead.requireTLS12);
            TLSCipherList::gTLSCipherList.SetCipherList(StdToUTF8Ref(masthead.tlsCiphers));
            url = SchemeAndAuthority(UTF8ToStd(masthead.gatherURL.UText()));
        } catch (...) {
            Say("Error loading masthead 2: " + DiagnosticOf(std::current_exception()));
            return false;
        }
    }
    if (url.empty() || url.back() != '/') url.push_back('/');
    return true;
}

bool ExistsValidCredentials(std::uint64_t computerId, bool fallback) {
    try {
        if (computerId == 0) return false;
        OptionsManager& options = OptionsManager::The();
        if (!Exists(ClientCertificateFile(options))) return false;
        // Checked and taken for use: the certificate update presents them to the relay.
        ClientAuthentication::The().SetupForClientAuthentication(
            computerId, UnixPlatform::ActionMasthead(), options.KeyStorageLocation());
        return true;
    } catch (const X509VerifyError<10>&) {
        return fallback;
    } catch (...) {
        return false;
    }
}

bool ClientRegister(const std::string& password, const std::string& relay, int&) {
    return RunKeyExchangeCommand(password, relay, false);
}

bool RefreshClientCertificate(const std::string& password, const std::string& relay, int&) {
    return RunKeyExchangeCommand(password, relay, true);
}

bool UEMClientRegister(const std::string& password, const std::string& relay,
                       const std::string& defaultPort) {
    if (relay.empty()) return false;
    std::string url = SchemeAndAuthority(relay, defaultPort);
    if (url.back() != '/') url.push_back('/');
    Log::MakeEntry("Sending key exchange request to " + url);
    OptionsManager& options = OptionsManager::The();
    std::uint64_t computerId = options.ComputerId();
    std::string message;
    if (!ClientAuthentication::The().GetAuthenticationCertificate(
            computerId, UnixPlatform::ActionMasthead(), options.KeyStorageLocation(), url,
            cKeyExchangeUser, password, message)) {
        Log::MakeEntry(FailureText("Error collecting client certificate", message));
        return false;
    }
    if (options.ComputerId() == 0) options.SetComputerId(computerId);
    Log::MakeEntry("Successfully collected client certificate.");
    return true;
}

bool UEMOtaEnrollment(OptionsManager& options, const std::string& secureRegistration) {
    const FileLocation& mastheadFile = UnixPlatform::ActionMasthead();
    std::string password = UTF8ToStd(textobfuscator::Unobfuscate(StdToUTF8Ref(secureRegistration)));
    if (MastheadDerivedKeysEncryptor* encryptor = MastheadDerivedKeysEncryptor::Installed()) {
        if (encryptor->IsUStringEncrypted(mastheadFile, password))
            password = encryptor->DecryptUString(mastheadFile, password);
    }
    ZELClientSettingStore().SetString(
        U8("_ZELClient_SecureRegistration"),
        textobfuscator::Obfuscate(StdToUTF8Ref(secureRegistration)).Ref());

    const std::uint64_t computerId = options.ComputerId();
    try {
        if (computerId != 0 && Exists(ClientCertificateFile(options))) {
            ClientAuthentication::The().SetupForClientAuthentication(computerId, mastheadFile,
                                                                     options.KeyStorageLocation());
            RelayAuthenticationMessage(
                "Aborting key exchange because valid credentials already exist.");
            return true;
        }
    } catch (...) {
        // Enrolment goes on and asks the relays.
    }

    std::vector<std::string> candidates;
    AppendRelay(options.PrimaryDownloadRelayUrl(), candidates);
    AppendRelay(options.SecondaryDownloadRelayUrl(), candidates);
    AppendRelayList(options, options.ManualRelayList(), candidates);
    if (!options.FailoverRelayList().empty())
        AppendRelayList(options, options.FailoverRelayList(), candidates);
    else
        AppendRelay(options.FailoverRelayUrl(), candidates);
    if (candidates.empty()) return false;

    Masthead masthead;
    LoadActionSiteMasthead(masthead, mastheadFile);
    const std::string defaultPort = RelayPortOfGatherUrl(masthead.gatherURL);

    ControlManager& control = ControlManager::The();
    for (const std::string& candidate : candidates) {
        std::uint32_t attempts = options.GetRegisterAttemptCount();
        const std::uint32_t minimum = options.GetMinRegisterAttemptDelaySeconds();
        const std::uint32_t maximum = options.GetMaxRegisterAttemptDelaySeconds();
        RelayAuthenticationMessage(std::to_string(attempts) + " retries for relay " + candidate +
                                   ".");
        RetryTimer timer(Seconds(minimum), Seconds(maximum), Seconds(maximum));
        while (!control.GetStopRequest() && attempts != 0) {
            if (timer.NextTry() < Instant::Now()) {
                if (UEMClientRegister(password, candidate, defaultPort)) return true;
                timer.MarkFailure(Instant::Now());
                --attempts;
            }
            control.Sleep(1000, 250, true);
        }
    }
    return false;
}
