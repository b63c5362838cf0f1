// The setting commands of the client evaluation context: "setting" writes one setting and
// "setting delete" removes one, each with an effective date, for the agent itself or for one
// subscribed site. Arguments, in order:
//
//   setting          name = value on date for target
//   setting delete   name on date for target
//
// where the target is "client", "site" and a site name (the first site whose decoded locator
// ends with it, without regard to case) or "current site". The keywords are exact. The value is
// the first argument after the first "=" that follows the name, so that "name"="value" works as
// well as name = value; name=value is one argument. Names and values are percent-decoded.
//
// A client setting that the agent caches (the setting-name map) takes effect at once: after the
// write or deletion its current value is read back and handed to its owner. Writes older than the
// stored setting change nothing and still succeed.
#include "agent/actions/context/ClientEvaluationContext.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/script/ArgParser.h"
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/crypto/CryptoSetUp.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/Site.h"
#include "agent/ui/compliance/ClientAPIManager.h"
#include "agent/ui/messages/UIModeWords.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/text/errors/DiagnosticMessage.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <cstdint>
#include <string>

namespace {

constexpr std::string_view cClientSection = "Client";
constexpr const char* cTranscodeContext = "TransformPercentEncodedItem";

// The option ids of the settings in the setting-name map.
constexpr StringOptionId cRelayServer1 = 13;
constexpr StringOptionId cRelayServer2 = 15;
constexpr StringOptionId cFipsMode = 24;
constexpr StringOptionId cTrayMode = 28;
constexpr StringOptionId cBalloonMode = 29;
constexpr StringOptionId cAppUsageSummaryApps = 41;
constexpr BooleanOptionId cHasMainDialog = 2;
constexpr BooleanOptionId cRelaySelectAutomatic = 27;
constexpr BooleanOptionId cActionRunningTopmost = 30;
constexpr BooleanOptionId cActionRunningTray = 31;
constexpr BooleanOptionId cEnablePowerHistory = 36;
constexpr BooleanOptionId cSuppressCompletionDialog = 43;
constexpr BooleanOptionId cAppUsageSummary = 49;
constexpr BooleanOptionId cAppUsageSummaryPath = 50;
constexpr BooleanOptionId cGPSEnable = 69;
constexpr NumericOptionId cClientAPIPolling = 69;
constexpr NumericOptionId cIdleThresholdSeconds = 73;
constexpr NumericOptionId cTrackingWindowDays = 74;
constexpr NumericOptionId cMonitorPollPeriodSeconds = 75;
constexpr NumericOptionId cForcedCleanupPeriodMinutes = 76;
constexpr NumericOptionId cMaximumNumberOfEvents = 77;
constexpr NumericOptionId cCompletionDialogTimeoutSeconds = 79;

bool SameWithoutCase(std::string_view a, std::string_view b) {
    return Ascii::EqualIgnoringCase(ConstData(a), ConstData(b));
}

bool EndsWithoutCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() &&
           SameWithoutCase(text.substr(text.size() - tail.size()), tail);
}

// The first site whose decoded locator ends with `name`; null when none does.
Site* SiteWithLocatorTail(std::string_view name) {
    for (Site* site = Site::m_list; site != nullptr; site = site->Next())
        if (EndsWithoutCase(UTF8ToStd(site->SiteLocatorDecoded()), name)) return site;
    return nullptr;
}

TimeInterval Times(TimeInterval unit, std::uint32_t count) {
    return unit * static_cast<std::int64_t>(count);
}

void LogCryptoSetUp(const char* message) {
    Log::MakeL8BitEntry(message);
}

std::string DiagnosticText() {
    return UTF8ToStd(MakeDiagnosticMessage());
}

} // namespace

bool ClientEvaluationContext::NameLess::operator()(const std::string& a,
                                                   const std::string& b) const {
    return Ascii::CompareLowercase(ConstData(a), ConstData(b)) < 0;
}

const ClientEvaluationContext::SettingNameMap& ClientEvaluationContext::GetSettingNameMap() {
    static const SettingNameMap map = [] {
        SettingNameMap names;
        const auto add = [&names](UStringRef<UTF8> name, DynamicClientSetting setting) {
            names.emplace(UTF8ToStd(name), setting);
        };
        add(GetOptionValueStringName(cRelayServer1), RelaySelection);
        add(GetOptionValueStringName(cRelayServer2), RelaySelection);
        add(GetOptionValueBooleanName(cRelaySelectAutomatic), RelaySelection);
        add(GetOptionValueStringName(cFipsMode), FipsMode);
        add(GetOptionValueNumericName(cClientAPIPolling), ClientAPIPollingInterval);
        add(GetOptionValueBooleanName(cAppUsageSummary), ApplicationUsageSummary);
        add(GetOptionValueBooleanName(cAppUsageSummaryPath), ApplicationUsageSummary);
        add(GetOptionValueStringName(cAppUsageSummaryApps), ApplicationUsageSummary);
        add(GetOptionValueNumericName(cIdleThresholdSeconds), PowerHistoryIdleThreshold);
        add(GetOptionValueNumericName(cTrackingWindowDays), PowerHistoryTrackingWindow);
        add(GetOptionValueNumericName(cMonitorPollPeriodSeconds), PowerHistoryMonitorPollPeriod);
        add(GetOptionValueNumericName(cForcedCleanupPeriodMinutes),
            PowerHistoryForcedCleanupPeriod);
        add(GetOptionValueNumericName(cMaximumNumberOfEvents), PowerHistoryMaximumNumberOfEvents);
        add(GetOptionValueBooleanName(cEnablePowerHistory), PowerHistoryEnable);
        add(GetOptionValueStringName(cTrayMode), UITrayMode);
        add(GetOptionValueStringName(cBalloonMode), UIBalloonMode);
        add(GetOptionValueBooleanName(cHasMainDialog), HasMainDialog);
        add(GetOptionValueBooleanName(cActionRunningTray), ActionRunningTray);
        add(GetOptionValueBooleanName(cActionRunningTopmost), ActionRunningTopmost);
        add(GetOptionValueNumericName(cCompletionDialogTimeoutSeconds),
            CompletionDialogTimeoutSeconds);
        add(GetOptionValueBooleanName(cSuppressCompletionDialog), SuppressCompletionDialog);
        add(GetOptionValueBooleanName(cGPSEnable), GPSEnable);
        return names;
    }();
    return map;
}

ClientEvaluationContext::DynamicClientSetting
ClientEvaluationContext::GetDynamicClientSettingChanged(std::string_view name) {
    const SettingNameMap& map = GetSettingNameMap();
    const auto found = map.find(std::string(name));
    return found == map.end() ? NotDynamic : found->second;
}

void ClientEvaluationContext::HandleDynamicClientSettingChange(DynamicClientSetting setting) {
    ActionManager& actions = ActionManager::The();
    switch (setting) {
    case RelaySelection:
        ControlManager::The().ForceRelaySelect(RegisterOrRelaySelectReason::SettingChange);
        return;
    case ClientAPIPollingInterval:
        ClientAPIManager::The().UpdatePollingIntervalMilliseconds();
        return;
    case ApplicationUsageSummary:
        RefreshApplicationUsageConfiguration();
        return;
    case PowerHistoryIdleThreshold:
        actions.SetPowerHistoryIdleThreshold(
            Times(TimeInterval::Second(), GetOptionValueNumeric(cIdleThresholdSeconds)));
        return;
    case PowerHistoryTrackingWindow:
        actions.SetPowerHistorySlidingWindow(
            Times(TimeInterval::Day(), GetOptionValueNumeric(cTrackingWindowDays)));
        return;
    case PowerHistoryMonitorPollPeriod:
        actions.SetPowerHistoryMonitorPollPeriod(
            Times(TimeInterval::Second(), GetOptionValueNumeric(cMonitorPollPeriodSeconds)));
        return;
    case PowerHistoryForcedCleanupPeriod:
        actions.SetPowerHistoryForcedCleanupPeriod(
            Times(TimeInterval::Minute(), GetOptionValueNumeric(cForcedCleanupPeriodMinutes)));
        return;
    case PowerHistoryMaximumNumberOfEvents:
        actions.SetPowerHistoryMaximumNumberOfEvents(GetOptionValueNumeric(cMaximumNumberOfEvents));
        return;
    case PowerHistoryEnable:
        actions.SetPowerHistoryEnable(GetOptionValueBoolean(cEnablePowerHistory));
        return;
    case UITrayMode:
        actions.SetClientUITrayMode(GetTrayModeFromString(GetOptionValueString(cTrayMode)));
        return;
    case UIBalloonMode:
        actions.SetClientUIBalloonMode(
            GetBalloonModeFromString(GetOptionValueString(cBalloonMode)));
        return;
    case HasMainDialog:
        actions.SetClientUIHasMainDialog(GetOptionValueBoolean(cHasMainDialog));
        return;
    case ActionRunningTray:
        actions.SetActionRunningTray(GetOptionValueBoolean(cActionRunningTray));
        return;
    case ActionRunningTopmost:
        actions.SetActionRunningTopmost(GetOptionValueBoolean(cActionRunningTopmost));
        return;
    case CompletionDialogTimeoutSeconds:
        actions.SetCompletionDialogTimeoutSeconds(
            GetOptionValueNumeric(cCompletionDialogTimeoutSeconds));
        return;
    case SuppressCompletionDialog:
        actions.SetSuppressCompletionDialog(GetOptionValueBoolean(cSuppressCompletionDialog));
        return;
    case NotDynamic:
    case FipsMode:
    case GPSEnable:
    default:
        return;
    }
}

bool ClientEvaluationContext::TransformPercentEncodedItem(std::string_view text, std::string& out,
                                                          DravinSourceEncoding encoding) {
    if (encoding != DravinSourceEncoding::zqv) {
        out = UTF8ToStd(PercentDecodeUTF8(StdToUTF8Ref(text)));
        return true;
    }
    std::string exchange;
    if (!UTF8ToZqv(StdToUTF8Ref(text), exchange, cTranscodeContext)) return false;
    return ZqvToUTF8(PercentDecode(ConstData(exchange)), out, cTranscodeContext);
}

bool ClientEvaluationContext::RefreshFipsMode() {
    return RefreshFipsModeFromConfiguration(UnixPlatform::ActionMasthead(), &LogCryptoSetUp, 2);
}

bool ClientEvaluationContext::ApplyDynamicSetting(DynamicClientSetting setting) {
    if (setting != FipsMode) {
        HandleDynamicClientSettingChange(setting);
        return true;
    }
    if (RefreshFipsMode()) return true;
    ControlManager::The().SetStopRequest(FipsFailure);
    return false;
}

bool ClientEvaluationContext::ReadDateAndTarget(ArgParser& arguments, bool deleting, Instant& date,
                                                SettingTarget& target, std::string& failure) {
    if (arguments.GetNextArg() != "on") {
        failure = "Missing 'on' keyword";
        return false;
    }
    const std::string_view dateText = arguments.GetNextArg();
    if (dateText.empty()) {
        failure = "Missing effective date";
        return false;
    }
    try {
        date = Instant(TextToTime(StdToUTF8Ref(dateText)));
    } catch (...) {
        failure = deleting ? "Invalid effective date" : "";
        return false;
    }
    if (arguments.GetNextArg() != "for") {
        failure = "Missing 'for' keyword";
        return false;
    }
    const std::string_view kind = arguments.GetNextArg();
    if (kind.empty()) {
        failure = "syntax error";
        return false;
    }
    failure = "Invalid command syntax";
    if (kind == "client") {
        target.client = true;
        target.section = cClientSection;
        return true;
    }
    const Site* site = nullptr;
    if (kind == "site") {
        const std::string_view name = arguments.GetNextArg();
        if (!name.empty()) site = SiteWithLocatorTail(name);
    } else if (kind == "current") {
        if (arguments.GetNextArg() != "site") {
            failure = "Missing 'site' keyword";
            return false;
        }
        site = currentSite;
    }
    if (site == nullptr) return false;
    target.client = false;
    target.section = UTF8ToStd(site->Name());
    return true;
}

bool ClientEvaluationContext::SettingCommand(std::string_view text, ArgParser& arguments,
                                             std::string_view lockName, std::string_view lockOn,
                                             std::string_view lockOff, std::uint32_t& adviceIndex,
                                             std::uint32_t commandType, int loggingState,
                                             DravinSourceEncoding encoding) {
    std::string substituted;
    if (!Substitute(text, substituted, adviceIndex, commandType, loggingState)) return false;
    const auto fail = [&](std::string_view message) {
        if (message.empty()) return false;
        return Fail(message, substituted, adviceIndex, commandType, loggingState);
    };

    const std::string_view nameArgument = arguments.GetFirstArg(substituted);
    if (nameArgument.empty()) return fail("Missing setting name");
    const std::size_t afterName =
        static_cast<std::size_t>(nameArgument.data() + nameArgument.size() - substituted.data());
    const std::size_t equals = substituted.find('=', afterName);
    if (equals == std::string::npos) return fail("Missing setting value");
    const std::string_view valueArgument =
        arguments.GetFirstArg(std::string_view(substituted).substr(equals + 1));
    std::string name, value;
    if (!TransformPercentEncodedItem(nameArgument, name, encoding))
        return fail("Encoding error in name.");
    if (const std::string_view problem = SettingNameProblem(name); !problem.empty())
        return fail(problem);
    if (!TransformPercentEncodedItem(valueArgument, value, encoding))
        return fail("Encoding error in value.");

    Instant date;
    SettingTarget target;
    std::string failure;
    if (!ReadDateAndTarget(arguments, false, date, target, failure)) return fail(failure);

    DynamicClientSetting dynamic = NotDynamic;
    if (target.client) {
        if (SameWithoutCase(name, lockName) &&
            !(GetActionLockController() == OptionsManager::Console &&
              (SameWithoutCase(value, lockOn) || SameWithoutCase(value, lockOff))))
            return fail("invalid setting command for action lock");
        bool isOption = false;
        if (!IsValidOptionValue(StdToUTF8Ref(name), StdToUTF8Ref(value), isOption))
            return fail("invalid setting value");
        dynamic = GetDynamicClientSettingChanged(name);
        if (isOption) SetOptionChanged(StdToUTF8Ref(name));
    }

    bool written = false, older = false;
    try {
        DatedSettingWriter& store = target.client ? *clientSettings : *siteSettings;
        written = store.Set(target.section, name, value, date, older);
    } catch (...) {
        return fail("Error writing setting value: " + DiagnosticText());
    }
    if (written) {
        if (!ApplyDynamicSetting(dynamic)) return fail("Error reconfiguring fips mode");
        EchoSuccess(substituted, adviceIndex, commandType, loggingState);
        return true;
    }
    if (older) {
        EchoSuccess("Not set as timestamp older than current value, no failure reported",
                    substituted, adviceIndex, commandType, loggingState);
        return true;
    }
    return fail("Error writing setting to registry");
}

bool ClientEvaluationContext::SettingDeleteCommand(std::string_view text, ArgParser& arguments,
                                                   std::string_view lockName, std::string_view,
                                                   std::string_view, std::uint32_t& adviceIndex,
                                                   std::uint32_t commandType, int loggingState,
                                                   DravinSourceEncoding encoding) {
    std::string substituted, name;
    if (!SubstituteAndReadName(text, arguments, encoding, substituted, name, adviceIndex,
                               commandType, loggingState))
        return false;
    const auto fail = [&](std::string_view message) {
        if (message.empty()) return false;
        return Fail(message, substituted, adviceIndex, commandType, loggingState);
    };

    Instant date;
    SettingTarget target;
    std::string failure;
    if (!ReadDateAndTarget(arguments, true, date, target, failure)) return fail(failure);

    DynamicClientSetting dynamic = NotDynamic;
    if (target.client) {
        // The action lock is never deleted by a setting command.
        if (SameWithoutCase(name, lockName)) return false;
        dynamic = GetDynamicClientSettingChanged(name);
        SetOptionChanged(StdToUTF8Ref(name));
    }

    bool cleared = false, older = false;
    try {
        DatedSettingWriter& store = target.client ? *clientSettings : *siteSettings;
        cleared = store.Clear(target.section, name, date, older);
    } catch (...) {
        return fail("Error clearing setting value: " + DiagnosticText());
    }
    if (!cleared && !older) return fail("Error writing setting to registry");
    if (!ApplyDynamicSetting(dynamic)) return fail("Error reconfiguring fips mode");
    EchoSuccess(substituted, adviceIndex, commandType, loggingState);
    return true;
}
