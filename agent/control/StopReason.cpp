// The table of stop reasons and their texts, searched in order.
#include "agent/control/StopReason.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::int32_t, std::string_view>, 36> cStopReasonTexts{{
    {NoActionSite, "No initial action site"},
    {InitialRegFailure, "Initial registration failure"},
    {InitialResetFailure, "Initial reset failure"},
    {ActionSiteMissing, "No action site"},
    {RegistrationFailure, "Registration failure"},
    {ResetFailure, "Reset failure"},
    {UnexpectedError, "Unexpected error"},
    {StopEvent, "Stop event detected"},
    {StopEventWhileSleeping, "Stop event detected while sleeping"},
    {QuitMessage, "WM_QUIT message received"},
    {ExitActionDuringEvaluation, "Exit action while evaluating relevance"},
    {EvaluationError, "Unexpected error while evaluating relevance"},
    {EndSession, "WM_ENDSESSION message received"},
    {EndSessionDuringUI, "WM_ENDSESSION message received while displaying UI"},
    {ServiceStop, "Service manager stop request"},
    {ServiceShutdown, "Service manager shutdown request"},
    {MinimumSystemRequirements, "Minimum system requirements not met"},
    {MissingEngine, "Missing engine"},
    {IncompatibleEngine, "Incompatible engine"},
    {StorageCreationError, "Storage creation error"},
    {ActionSiteMastheadLoadFailure, "Failed loading action site masthead"},
    {ActionSiteMastheadLoadError, "Unexpected error loading action site masthead"},
    {ActionSiteFromMastheadFailure, "Failed loading action site from masthead"},
    {ActionSiteLoadFailure, "Failed loading action site"},
    {SitesLoadError, "Unexpected error loading sites"},
    {DuplicateInstance, "An instance of ZELClient.exe is already running"},
    {TopLevelError, "Unexpected error at top level"},
    {FipsFailure, "Failed setting up FIPS compatible OpenSSL"},
    {MissingMasthead, "Missing action site masthead"},
    {ExtractedMasthead, "New masthead extracted from plist, or ProfileDriven GlobalOption found"},
    {FatalCommunicationError, "Fatal communication error"},
    {SocketSetupFailure, "Failed to setup Windows Sockets"},
    {CryptoLibraryError, "Failed to load libZELcrypto shared library"},
    {AuthenticatingRelayRegistrationFailure,
     "Failed to register to the Authenticating Relay with the provided password"},
    {AllowedSitesReadFailure, "Failed to read the Allowed Sites file"},
    {UnableToUpdateExpiredClientCertificate,
     "Failed to load the current client certificate because is expired"},
}};

} // namespace

std::string_view StopReasonDescription(std::int32_t reason) {
    for (const auto& [value, text] : cStopReasonTexts)
        if (value == reason) return text;
    return "No reason specified";
}
