// The reasons for which a service run of the agent ends, and their texts, which the agent log and
// the user interface show.
#pragma once

#include <cstdint>
#include <string_view>

enum StopReason : std::int32_t {
    NoStopReason = 0,
    NoActionSite = 1,
    InitialRegFailure = 2,
    InitialResetFailure = 3,
    ActionSiteMissing = 4,
    RegistrationFailure = 5,
    ResetFailure = 6,
    UnexpectedError = 7,
    StopEvent = 8,
    StopEventWhileSleeping = 9,
    QuitMessage = 10,
    ExitActionDuringEvaluation = 11,
    EvaluationError = 12,
    EndSession = 13,
    EndSessionDuringUI = 14,
    ServiceStop = 15,
    ServiceShutdown = 16,
    MinimumSystemRequirements = 17,
    MissingEngine = 18,
    IncompatibleEngine = 19,
    StorageCreationError = 20,
    ActionSiteMastheadLoadFailure = 21,
    ActionSiteMastheadLoadError = 22,
    ActionSiteFromMastheadFailure = 23,
    ActionSiteLoadFailure = 24,
    SitesLoadError = 25,
    DuplicateInstance = 26,
    TopLevelError = 27,
    FipsFailure = 28,
    MissingMasthead = 29,
    ExtractedMasthead = 30,
    FatalCommunicationError = 31,
    SocketSetupFailure = 32,
    CryptoLibraryError = 33,
    AuthenticatingRelayRegistrationFailure = 34,
    AllowedSitesReadFailure = 35,
    UnableToUpdateExpiredClientCertificate = 36,
};

// The text of `reason`; "No reason specified" for 0 and for any value outside 1 to 36.
std::string_view StopReasonDescription(std::int32_t reason);
