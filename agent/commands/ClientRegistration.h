// The front-ends of the key exchange that gives the agent its client certificate: registration
// by hand ("-register"), renewal of the certificate ("-update-certificate") and over-the-air
// enrolment at start-up. The exchange itself, the key storage and the certificate checks belong to
// ClientAuthentication. Main thread only. The password is never logged or printed.
#pragma once

#include "agent/control/options/OptionsManager.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string>
#include <string_view>

// The user name of every key exchange.
inline constexpr char cKeyExchangeUser[] = "agent";
// The relay port of enrolment when the masthead's gather URL names none.
inline constexpr char cDefaultRelayPort[] = "52311";

// The commands: each stops a running agent first and starts the agent again at the end. When
// the start succeeds the process is replaced; otherwise they return with `exitCode` untouched
// (the caller's -1). A failure after the command stopped the agent starts it again from a
// child process, so the command itself still ends with its failure. True when the request was
// made or skipped as unnecessary.
bool ClientRegister(const std::string& password, const std::string& relay, int& exitCode);
bool RefreshClientCertificate(const std::string& password, const std::string& relay, int& exitCode);

// True when the agent has credentials at the end: already present, or obtained from one of its
// configured relays, each tried as often as the register attempt count allows. False when
// every relay failed, or at once when no relay is configured or a stop is requested.
bool UEMOtaEnrollment(OptionsManager& options, const std::string& secureRegistration);
// One key exchange against `relay` (scheme and authority of it; `defaultPort` added when it
// names no port). False for an empty relay.
bool UEMClientRegister(const std::string& password, const std::string& relay,
                       const std::string& defaultPort);

// Whether the real user is root; otherwise prints why the key exchange is refused.
bool CommandRunFromCorrectUser();
// The options, the storage paths, the crypto library and the communication controls for a
// command; false when the crypto library could not be set up.
bool MinimalInitialization();
// `relay` as a relay URL ending in "/"; an empty relay gives the scheme and authority of the
// action-site masthead's gather URL. False, with a printed message, when the masthead fails.
bool BuildRelayUrl(const std::string& relay, std::string& url);
// Whether a client certificate and a computer id are in place and load; an expired certificate
// gives `fallback`, any other failure false.
bool ExistsValidCredentials(std::uint64_t computerId, bool fallback);

// The port of enrolment's relay URLs: that of `gatherUrl` in decimal, else cDefaultRelayPort.
std::string RelayPortOfGatherUrl(const URL& gatherUrl);
// `text` as scheme ("http" when it has none) "://" authority; with `defaultPort`, ":" and that
// port are added when the authority names none. The text is ASCII.
std::string SchemeAndAuthority(const std::string& text, const std::string& defaultPort = "");
