// The registration manager itself: the module's state, the singleton, the apparent server date
// and its correction, running on the old id, the masthead's serial number, and the
// client-authentication step after a registration with the certificate refresh decision.
#include "agent/registration/RegistrationManager.h"
#include "foundation/core/textview/StdTextViews.h"

#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/main/ProcessTableBuild.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationAnswerValues.h"
#include "agent/registration/RegistrationServices.h"
#include "agent/registration/RegistrationState.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/sites/masthead/MastheadSignaturePolicy.h"
#include "agent/sites/masthead/ReadMasthead.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/io/platformhelpers/MainThread.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "foundation/text/timetext/IntervalToText.h"

namespace {

ControlManager* gRegistrationControl = nullptr;

std::string IntervalText(TimeInterval interval) {
    return IntervalToText(interval).CString();
}

Instant ApparentServerDateHook() {
    return RegistrationManager::The().GetApparentServerDate();
}

} // namespace

RegistrationModuleState& RegistrationState() {
    static RegistrationModuleState state;
    return state;
}

std::string RegistrationText(const void* begin, std::size_t size) {
    return std::string(static_cast<const char*>(begin), size);
}

std::uint64_t GetMonotonicMilliSeconds() {
    return Registration().MonotonicMilliSeconds();
}

RegistrationManager& RegistrationManager::The() {
    static RegistrationManager instance;
    static const bool hooked = (SetProcessTableClock(ApparentServerDateHook), true);
    (void)hooked;
    return instance;
}

RegistrationManager::RegistrationManager() {
    RegistrationModuleState& state = RegistrationState();
    state.startDate = Registration().Now() - OptionsManager::The().GetLastKnownClockShift();
    state.registrationMark = GetMonotonicMilliSeconds();
}

ControlManager& RegistrationManager::Control() {
    return gRegistrationControl ? *gRegistrationControl : ControlManager::The();
}

void RegistrationManager::SetControl(ControlManager* control) {
    gRegistrationControl = control;
}

void RegistrationManager::ResetForTest() {
    RegistrationState() = RegistrationModuleState();
}

bool RegistrationManager::Register(bool nameRelayControlServer, const URLPath& registrationUrl,
                                   bool& rejected, bool& forwardFailed, bool& badResponse,
                                   unsigned short minHops, unsigned short maxHops,
                                   ClientMeasureLogger& logger, AuthenticationHandler& handler) {
    return RegisterOnce(nameRelayControlServer, registrationUrl, rejected, forwardFailed,
                        badResponse, minHops, maxHops, logger, handler);
}

Instant RegistrationManager::GetApparentServerDate() const {
    const RegistrationModuleState& state = RegistrationState();
    const TimeInterval elapsed(
        static_cast<std::int64_t>(GetMonotonicMilliSeconds() - state.registrationMark) * 1000);
    return (state.serverDate.Microseconds() != 0 ? state.serverDate : state.startDate) + elapsed;
}

void RegistrationManager::SaveLastKnownClockShift(const Instant& serverDate) {
    OptionsManager::The().SetLastKnownClockShift(Registration().Now() - serverDate);
}

void RegistrationManager::CorrectTime(RIDezeviHeaderHandler& handler, bool setSystemClock,
                                      Instant& expected) {
    RegistrationModuleState& state = RegistrationState();
    const UStringRef<UTF8> dateText = handler.DateValue().Ref();
    if (!dateText.IsEmpty()) {
        // An unreadable date, or one before 1970, is no date: nothing of it is kept.
        Instant date(0);
        if (!ReadServerDate(UTF8ToStd(dateText), date)) {
            Registration().DebugMessage("Server date ignored: " + UTF8ToStd(dateText));
        } else {
            state.serverDate = date;
            state.registrationMark = GetMonotonicMilliSeconds();
            SaveLastKnownClockShift(date);
            if (setSystemClock) {
                Registration().LogEntry("Set time from registration server time");
                if (Registration().SetSystemClock(date.Microseconds() / 1000000))
                    state.syncToServerTime = false;
                else
                    Registration().DebugMessage("Failed to set time");
            } else {
                const TimeInterval diff = date - expected;
                if (diff.Microseconds() < -60000000LL)
                    Registration().LogEntry(
                        "Server time is less than expected.  Reducing apparent server time by " +
                        IntervalText(TimeInterval(-diff.Microseconds())));
                else if (diff.Microseconds() > 60000000LL)
                    Registration().LogEntry("Server time is greater than expected.  Increasing "
                                            "apparent server time by " +
                                            IntervalText(diff));
            }
        }
    }
    OptionsManager::The().SetActionLockInitial(GetApparentServerDate());
}

bool RegistrationManager::SyncToServerTime() {
    RegistrationState().syncToServerTime = true;
    Control().ForceRegister(RegisterOrRelaySelectReason(6));
    return true;
}

bool RegistrationManager::IsExpired(const UStringRef<UTF8>& timeText, bool inGmt) const {
    const Instant at(inGmt ? TextToTime(timeText, TimeZone())
                           : TextToTime(timeText, TimeZone::Local()));
    return GetApparentServerDate().Microseconds() >= at.Microseconds();
}

bool RegistrationManager::UseOldId(bool selectionOpen) {
    OptionsManager& options = OptionsManager::The();
    if (options.ComputerId() == 0) return false;
    Registration().UnregisteredMessage();
    Control().RunUnregistered(selectionOpen);
    options.SetActionLockInitial(Registration().Now());
    return true;
}

void RegistrationManager::TransferActionSiteMastheadInformation(std::uint32_t siteSerialNumber) {
    RegistrationState().deploymentSerialNumber = siteSerialNumber;
}

CertificateRefreshSettings::CertificateRefreshSettings(TimeInterval validity,
                                                       TimeInterval refreshBefore)
    : clientCertificateValidity(validity),
      refreshBefore(refreshBefore.Microseconds() == 0
                        ? cDefaultClientCertificateRefreshBeforeExpirationPeriod
                        : refreshBefore) {}

CertificateRefreshSettings::CertificateRefreshSettings(const FileLocation& masthead)
    : CertificateRefreshSettings(TimeInterval(0), TimeInterval(0)) {
    RequireMainThread();
    MastheadHeaderSet headers;
    try {
        MastheadHeaderSetMaker maker;
        MastheadSignaturePolicy policy;
        SignatureSet signatures;
        IgnoredMastheadBody body;
        ReadMasthead(masthead, maker(headers, 2), body, signatures,
                     policy(headers, MastheadTypeSet::EnterpriseAndActionSites()));
    } catch (const std::exception& e) {
        // The header values are not to be trusted when the masthead does not verify.
        Registration().DebugMessage(
            "The client certificate settings could not be read from the masthead: " +
            std::string(e.what()));
        return;
    }
    *this = CertificateRefreshSettings(headers.clientCertificateMaxValidity,
                                       headers.clientCertificateRefreshBefore);
}

void RegistrationManager::DoClientAuth(std::uint64_t computerId, AuthenticationHandler& handler,
                                       bool idChanged) {
    OptionsManager& options = OptionsManager::The();
    ClientAuthentication& authentication = ClientAuthentication::The();
    RegistrationServices& services = Registration();
    RegistrationState().relayUsingAuthentication = IsAuthenticationCompatible();
    if (IsAuthenticationCompatible()) {
        std::uint64_t id = computerId;
        URL base;
        options.GetBaseRelayUrl(base);
        const std::string baseUrl = UTF8ToStd(base.UText());
        const FileLocation masthead = UnixPlatform::ActionMasthead();
        std::string message;
        const bool haveCertificate = authentication.HaveAuthenticationCertificate();
        if (!haveCertificate || idChanged) {
            if (authentication.GetAuthenticationCertificate(
                    id, masthead, options.KeyStorageLocation(), handler, true, haveCertificate,
                    options.GetAuthenticationRequired(), baseUrl, message)) {
                services.LogEntry("Completed automatic client authentication key exchange.");
            } else {
                services.LogEntry("Failed automatic client authentication key exchange" +
                                  (message.empty() ? "" : " with server message: " + message));
                if (id == 0) {
                    services.LogEntry("Resetting computer ID");
                    options.SetComputerId(0);
                    Control().SetSoftClientResetPending();
                }
            }
        } else if (ShouldRefreshCertificate(handler)) {
            if (authentication.UpdateAuthenticationCertificate(
                    id, masthead, options.KeyStorageLocation(), handler, false,
                    options.GetAuthenticationRequired(), baseUrl, message))
                services.LogEntry("Completed Client certificate update.");
            else
                services.LogEntry("Failed Client certificate update" +
                                  (message.empty() ? "" : ": " + message));
        }
        if (authentication.HaveAuthenticationCertificate()) {
            services.LogEntry("Client has an AuthenticationCertificate");
            services.CreateMailbox();
        }
    } else {
        services.LogEntry("Server and/or Relay is not AuthenticationCompatible");
    }
    authentication.SetClientUsingAuthentication(options.GetAuthenticationRequired() ||
                                                authentication.HaveAuthenticationCertificate());
}

bool RegistrationManager::ShouldRefreshCertificate(AuthenticationHandler& handler) {
    TimeInterval validity(0), refreshBefore(0);
    Registration().CertificateRefreshIntervals(validity, refreshBefore);
    return ShouldRefreshCertificate(handler, CertificateRefreshSettings(validity, refreshBefore));
}

bool RegistrationManager::ShouldRefreshCertificate(AuthenticationHandler& handler,
                                                   const CertificateRefreshSettings& settings) {
    ClientAuthentication& authentication = ClientAuthentication::The();
    if (IsShaNextCompatible() && authentication.ReadyForShaNextClientCert()) return true;
    if (settings.clientCertificateValidity.Microseconds() == 0) return false;
    const TimeInterval current = authentication.ClientCertValidityPeriod();
    if (current.Microseconds() != settings.clientCertificateValidity.Microseconds()) {
        if (WholeRelayChainCanHandleRefreshableClient(handler)) {
            Registration().LogEntry("The current Client certificate validity (" +
                                    IntervalText(current) +
                                    ") does not match the value specified in the masthead (" +
                                    IntervalText(settings.clientCertificateValidity) +
                                    "), starting the certificate update process now.");
            return true;
        }
        Registration().DebugMessage(
            "The Client certificate should be updated with a new one of different validity, but "
            "the current relay chain is not fully upgraded.");
        return false;
    }
    const TimeInterval remaining = authentication.ClientCertNotAfter() - Registration().Now();
    if (remaining.Microseconds() <= settings.refreshBefore.Microseconds()) {
        Registration().LogEntry("Client Certificate expires in " + IntervalText(remaining) +
                                ", refreshing it now.");
        return true;
    }
    return false;
}
