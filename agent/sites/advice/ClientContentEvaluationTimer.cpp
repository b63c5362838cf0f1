// The content evaluation timer and the usage profile: the tracking decision, the ranked list of
// the slowest phases, the cycles and their numbered files, and the profile file's text.
//
// The profile file is replaced whole at every write (a temporary file renamed over it), so that
// a reader never sees a half-written profile.
#include "agent/sites/advice/ClientContentEvaluationTimer.h"

#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/Site.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/text/timetext/TimeToText.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace {

constexpr NumericOptionId trackingCountOption = 3;
constexpr NumericOptionId trackingCycleSecondsOption = 4;
constexpr NumericOptionId trackingMaxFilesOption = 5;
constexpr FileLocationOptionId trackingFileOption = 0;
constexpr BooleanOptionId evalLogOption = 34;
constexpr std::uint32_t lastCycleFileNumber = 9999;

EvaluationTimerServices* installedTimerServices = nullptr;

// The usage profile of the process (one set for the agent).
struct UsageProfile {
    bool firstTime = true;
    bool tracking = false;
    bool evalLogging = false;
    std::uint32_t numberToTrack = 0;
    std::uint32_t cyclingInterval = 0;
    std::uint32_t cyclingMaxFiles = 4294967295U;
    std::uint32_t cycleNumber = 0;
    Instant firstSample;
    TimeInterval totalElapsed;
    std::uint32_t nSamples = 0;
    std::vector<TrackingLogEntry> logEntries;
    std::uint32_t nLogEntries = 0;
    FileLocation logFileLoc;
};

UsageProfile& Profile() {
    static UsageProfile profile;
    return profile;
}

std::string PathTextOf(const FileLocation& location) {
    return UTF8ToStd(location.PathRef());
}

bool IsAbsolute(const FileLocation& location) {
    return !location.IsEmpty() && PathTextOf(location).starts_with('/');
}

std::string ZeroPadded(std::uint64_t number, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llu", digits, static_cast<unsigned long long>(number));
    return text;
}

// Hours, minutes and seconds, each at least two digits.
std::string HoursMinutesSeconds(TimeInterval interval) {
    const std::uint64_t seconds = static_cast<std::uint64_t>(interval.Microseconds()) / 1000000;
    return ZeroPadded(seconds / 3600, 2) + ":" + ZeroPadded(seconds / 60 % 60, 2) + ":" +
           ZeroPadded(seconds % 60, 2);
}

// "<profile file name>.<number>.log" beside the profile file.
FileLocation CycleFile(const FileLocation& profile, std::uint32_t number) {
    const std::string name = UTF8ToStd(profile.Name().NameURef());
    const std::string cycleName = name + "." + ZeroPadded(number, 4) + ".log";
    return profile.Parent().Child(StdToUTF8Ref(cycleName));
}

bool Exists(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    return info.Exists();
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
void CutUTF8(std::string& text, std::size_t limit) {
    if (text.size() <= limit) return;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

std::string HexOf(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

void CreateUsageProfileFile(EvaluationTimerServices& services) {
    UsageProfile& profile = Profile();
    profile.cyclingMaxFiles = services.TrackingMaxFiles();
    UnixPlatform::CreateDirectoryTree(profile.logFileLoc.Parent());
    if (profile.cyclingInterval == 0) return;
    for (std::uint32_t i = 1; i <= lastCycleFileNumber; ++i) {
        if (Exists(CycleFile(profile.logFileLoc, i)))
            profile.cycleNumber = i;
        else if (profile.cycleNumber != 0)
            break;
    }
}

// A folder that cannot be made must not cost the evaluation whose timer starts here: the
// profile then stays unwritten, and each write notes its failure in the debug log.
void PrepareUsageProfileFile(EvaluationTimerServices& services) {
    try {
        CreateUsageProfileFile(services);
    } catch (const std::exception& failure) {
        services.DebugMessage("UsageProfile", std::string("not prepared: ") + failure.what());
    }
}

void Tracking(EvaluationTimerServices& services) {
    UsageProfile& profile = Profile();
    profile.firstTime = false;
    profile.numberToTrack = services.TrackingCount();
    if (profile.numberToTrack != 0) {
        profile.tracking = true;
        profile.firstSample = services.Now();
        profile.logEntries.assign(profile.numberToTrack, TrackingLogEntry{});
        profile.cyclingInterval = services.TrackingCycleSeconds();
        const FileLocation file = services.TrackingFile();
        if (!file.IsEmpty()) {
            if (!IsAbsolute(file)) {
                profile.logFileLoc = services.StorageFolder().Child(U8("usageprofiler.txt"));
                services.StoreTrackingFile(profile.logFileLoc);
                services.AgentLog(
                    "Invalid Path for _ZELClient_Resource_TrackingFile setting. The default path "
                    "is set: " +
                    PathTextOf(profile.logFileLoc));
                PrepareUsageProfileFile(services);
            } else if (!(file == profile.logFileLoc)) {
                profile.logFileLoc = file;
                PrepareUsageProfileFile(services);
            }
        }
    }
    profile.evalLogging = services.EvalLog();
}

std::string ProfileText(const UsageProfile& profile, TimeInterval sinceStart) {
    std::string text = "Start:";
    text += TimeToText(profile.firstSample, TimeZone::Local()).CString();
    text += "\nElapsed Time:" + HoursMinutesSeconds(sinceStart);
    text += "\nTracking: Top " + std::to_string(profile.numberToTrack);
    text += "\nSamples:" + std::to_string(profile.nSamples);
    text += "\nElapsed Evaluation Time:" + HoursMinutesSeconds(profile.totalElapsed) + "\n\n";
    for (std::uint32_t i = 0; i < profile.nLogEntries; ++i) {
        const TrackingLogEntry& entry = profile.logEntries[i];
        const std::uint64_t micros = static_cast<std::uint64_t>(entry.elapsed.Microseconds());
        text += ZeroPadded(i, 4) + ") " + std::to_string(micros / 1000000) + "." +
                ZeroPadded(micros / 1000 % 1000, 3) + ": " + entry.description + "\r\n";
    }
    return text;
}

void Print(EvaluationTimerServices& services) {
    UsageProfile& profile = Profile();
    if (profile.logFileLoc.IsEmpty()) return;
    if (!IsAbsolute(profile.logFileLoc)) {
        services.AgentLog("Invalid Path for _ZELClient_Resource_TrackingFile setting.");
        return;
    }
    FileLocation target = profile.logFileLoc;
    if (profile.cyclingInterval != 0) {
        const std::uint32_t number = profile.cycleNumber + 1;
        target = CycleFile(profile.logFileLoc, number);
        if (profile.cyclingMaxFiles < number) {
            const FileLocation old =
                CycleFile(profile.logFileLoc, profile.cycleNumber - profile.cyclingMaxFiles + 1);
            if (Exists(old)) UnixPlatform::DeleteFile(old);
        }
    }
    const TimeInterval sinceStart = services.Now() - profile.firstSample;
    if (sinceStart < TimeInterval::Zero()) return;
    const std::string text = ProfileText(profile, sinceStart);
    UnixPlatform::FileReplacement replacement(target);
    FileWriter writer(replacement.Path(), 0);
    writer << ConstData(std::string_view(text));
    replacement.Commit();
}

// Puts the sample at `index`, moving the entries from there one place down (the last one falls
// off a full list).
void InsertEntry(UsageProfile& profile, std::uint32_t index, TimeInterval elapsed,
                 std::string description) {
    const std::uint32_t used =
        std::min<std::uint32_t>(profile.nLogEntries + 1, profile.numberToTrack);
    for (std::uint32_t i = used - 1; i > index; --i)
        profile.logEntries[i] = std::move(profile.logEntries[i - 1]);
    profile.logEntries[index] = TrackingLogEntry{elapsed, std::move(description)};
    profile.nLogEntries = used;
}

std::uint32_t FirstShorterEntry(const UsageProfile& profile, TimeInterval elapsed) {
    std::uint32_t i = 0;
    while (i < profile.nLogEntries && !(profile.logEntries[i].elapsed < elapsed))
        ++i;
    return i;
}

} // namespace

std::uint32_t UsageTrackingCountSetting() {
    return GetOptionValueNumeric(trackingCountOption);
}

std::uint32_t UsageTrackingCycleSecondsSetting() {
    return GetOptionValueNumeric(trackingCycleSecondsOption);
}

std::uint32_t UsageTrackingMaxFilesSetting() {
    return GetOptionValueNumeric(trackingMaxFilesOption);
}

FileLocation UsageTrackingFileSetting() {
    return GetOptionValueFileLocation(trackingFileOption);
}

bool EvalLogSetting() {
    return GetOptionValueBoolean(evalLogOption);
}

void StoreUsageTrackingFileSetting(const FileLocation& location) {
    SetOptionValueFileLocation(trackingFileOption, location);
}

void EvaluationTimerServices::Install(EvaluationTimerServices* services) {
    installedTimerServices = services;
}

EvaluationTimerServices* EvaluationTimerServices::Installed() {
    return installedTimerServices;
}

std::string FormatEvaluationDescription(const MessageLocation* location, std::string_view phase,
                                        std::string_view label, std::uint64_t extra) {
    std::string text;
    const Site* site =
        location != nullptr ? dynamic_cast<const Site*>(&location->File().Owner()) : nullptr;
    if (site != nullptr) {
        text = UTF8ToStd(site->Name()) + ".";
        if (location->DravinID() != 0)
            text += std::to_string(location->DravinID());
        else
            text += UTF8ToStd(location->File().Location().Name().NameURef()) + "@" +
                    HexOf(location->Start());
        text += ":" + std::string(phase);
        if (extra != 0) text += " " + std::to_string(extra);
    } else if (!label.empty()) {
        text = std::string(label) + ":" + std::string(phase);
    }
    CutUTF8(text, ClientContentEvaluationTimer::maxDescription);
    return text;
}

ClientContentEvaluationTimer::ClientContentEvaluationTimer(std::string_view phase,
                                                           const MessageLocation& location,
                                                           std::uint64_t extra)
    : ContentEvaluationTimer(phase), m_location(&location), m_extra(extra),
      m_stopwatch([] { return EvaluationTimerServices::Installed()->Mark(); }) {
    Begin();
}

ClientContentEvaluationTimer::ClientContentEvaluationTimer(std::string_view phase,
                                                           std::string_view label)
    : ContentEvaluationTimer(phase), m_label(label),
      m_stopwatch([] { return EvaluationTimerServices::Installed()->Mark(); }) {
    Begin();
}

void ClientContentEvaluationTimer::Begin() {
    EvaluationTimerServices* services = EvaluationTimerServices::Installed();
    if (services == nullptr) return;
    UsageProfile& profile = Profile();
    if (profile.firstTime) Tracking(*services);
    if (profile.tracking) m_stopwatch.Start();
    if (profile.evalLogging) EvalLog();
}

ClientContentEvaluationTimer::~ClientContentEvaluationTimer() {
    // A timer made before the services were installed (or outliving them) was not started.
    if (!Profile().tracking || !m_stopwatch.IsRunning() ||
        EvaluationTimerServices::Installed() == nullptr)
        return;
    try {
        Record();
    } catch (const std::exception& failure) {
        EvaluationTimerServices::Installed()->DebugMessage(
            "UsageProfile", std::string("not written: ") + failure.what());
    } catch (...) {
        EvaluationTimerServices::Installed()->DebugMessage("UsageProfile", "not written");
    }
}

void ClientContentEvaluationTimer::Record() {
    EvaluationTimerServices& services = *EvaluationTimerServices::Installed();
    UsageProfile& profile = Profile();
    const TimeInterval elapsed = m_stopwatch.ElapsedTime();
    if (profile.cyclingInterval != 0) {
        const Instant now = services.Now();
        const TimeInterval sinceStart = now - profile.firstSample;
        if (sinceStart < TimeInterval::Zero() ||
            sinceStart.Microseconds() / 1000000 >= profile.cyclingInterval) {
            Print(services);
            ++profile.cycleNumber;
            profile.logEntries.assign(profile.numberToTrack, TrackingLogEntry{});
            profile.nLogEntries = 0;
            profile.firstSample = now;
            profile.totalElapsed = TimeInterval::Zero();
            profile.nSamples = 0;
        }
    }
    ++profile.nSamples;
    profile.totalElapsed += elapsed;

    const bool full = profile.nLogEntries == profile.numberToTrack;
    if (full && !(profile.logEntries[profile.nLogEntries - 1].elapsed < elapsed)) return;
    const std::uint32_t index = FirstShorterEntry(profile, elapsed);
    const bool appended = index == profile.nLogEntries;
    InsertEntry(profile, index, elapsed,
                FormatEvaluationDescription(m_location, Phase(), m_label, m_extra));
    if (full || !appended || profile.nLogEntries == profile.numberToTrack) Print(services);
}

void ClientContentEvaluationTimer::EvalLog() const {
    EvaluationTimerServices::Installed()->DebugMessage(
        "EvalLog", FormatEvaluationDescription(m_location, Phase(), m_label, m_extra));
}

const TrackingLogEntry* ClientContentEvaluationTimer::GetLog(std::uint32_t& count) {
    const UsageProfile& profile = Profile();
    if (!profile.tracking) return nullptr;
    count = profile.nLogEntries;
    return profile.logEntries.data();
}

void ClientContentEvaluationTimer::ResetTracking() {
    Profile() = UsageProfile();
}
