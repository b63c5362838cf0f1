// The agent log: opening and rotating the day's file, headings, the banner, the retention sweep
// and the action-command echo lines.
#include "agent/control/log/AgentLog.h"

#include "agent/control/log/EMsg.h"
#include "agent/control/log/LocalText.h"
#include "agent/control/log/LogDate.h"
#include "agent/control/log/LogErrors.h"
#include "agent/control/log/LogLine.h"
#include "agent/control/options/OptionTexts.h"
#include "agent/control/options/OptionsManager.h"
#include "files/storage/StoragePath.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/platformhelpers/MainThread.h"
#include "foundation/text/timetext/TimeToText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>

using OptionTexts::SystemPath;

namespace {

constexpr std::string_view cNewLine = "\n";
constexpr std::string_view cIndent = "   ";
constexpr std::string_view cRowSeparator = "********************************************";
constexpr std::string_view cByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view cClientVersion = "10.0.16.61";
// The platform this agent is built for.
constexpr std::string_view cBuildTarget = "Linux x86_64";
constexpr std::string_view cStatusOfAction = "Status Of Action";

AgentLogServices* services = nullptr;

int m_fwp = -1;
LogDate m_logDate;
std::string m_lastAtLine;
std::uint32_t m_logDays = 10;
std::uint32_t logMaxSize = 524288;
bool gFirstOpen = true;
bool gFirstWrite = true;
bool gPaused = false;

std::string Text(std::string_view text) {
    return std::string(text);
}

std::string DisplayPath(const FileLocation& location) {
    const auto path = location.GetDisplayPath();
    return std::string(reinterpret_cast<const char*>(path.begin()), path.Ref().SizeInUnits());
}

std::uint64_t OpenFileSize() {
    struct stat status {};
    if (m_fwp < 0 || ::fstat(m_fwp, &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

void WriteBytes(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t now = ::write(m_fwp, bytes.data() + written, bytes.size() - written);
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) throw LogWriteFailed();
        written += static_cast<std::size_t>(now);
    }
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// The most of one entry's text that the day's file takes: a sixteenth of the size limit, between
// 256 bytes and 16 KiB, so that one entry never fills the file alone.
std::size_t EntryTextLimit() {
    return std::clamp<std::uint32_t>(logMaxSize / 16, 256, 16384);
}

// Without services the limits stay as they are.
void ReadLimits() {
    if (services == nullptr) return;
    m_logDays = services->LogDays();
    logMaxSize = services->LogMaxSize();
}

void BannerLine(std::string_view text, bool mirror = true) {
    WriteBytes(Text(cIndent) + Text(text) + Text(cNewLine));
    if (mirror) DebugMessage(text);
}

std::string RunningOn() {
    utsname names{};
    if (::uname(&names) != 0) return "Unknown";
    return std::string("sysname:") + names.sysname + " release:" + names.release +
           " arch:" + names.machine;
}

std::string CharacterSetLine(const char* kind, const AgentLogServices::CharacterSet& set) {
    std::string name = set.name.empty() ? "(not configured)" : set.name;
    if (!set.name.empty() && !set.description.empty()) name += " (" + set.description + ")";
    return std::string("ICU ") + kind + " character set: " + name + " - Transcoding " +
           (set.transcoding ? "Enabled" : "Disabled");
}

std::string LocaleLine() {
    std::string line = "Locale:";
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        line += std::string(" ") + name + "=\"" + (value ? value : "") + "\"";
    }
    return line;
}

void BalanceBanner() {
    BannerLine("Current Balance Settings: Use CPU: " +
               (services->UseCpuTime()
                    ? "True Entitlement: " + std::to_string(services->Entitlement())
                    : std::string("False")) +
               " WorkIdle: " + std::to_string(services->WorkIdle()) +
               " SleepIdle: " + std::to_string(services->SleepIdle()));
}

// The addresses, the host name and the computer id.
void ComputerBanner() {
    const std::vector<std::string> addresses = services->IPAddresses();
    for (std::size_t i = 0; i < addresses.size(); ++i)
        BannerLine("IP Address " + std::to_string(i) + ": " + addresses[i]);
    BannerLine("Host name: " + services->HostName());
    if (const std::uint32_t id = services->ComputerId(); id != 0)
        BannerLine("Computer ID: " + std::to_string(id));
}

// The transcoding set-up and the character sets.
void TranscodingBanner() {
    BannerLine("ICU " + services->ICUVersion() +
               " init status: " + services->TranscodeInitResult());
    BannerLine("Agent internal character set: UTF-8", false);
    BannerLine(CharacterSetLine("report", services->ReportCharacterSet()));
    BannerLine(CharacterSetLine("zqv", services->ZqvCharacterSet()));
    BannerLine(CharacterSetLine("local", services->LocalCharacterSet()) +
               (services->OverrideToUTF8() ? " (forced by _ZELClient_ClientEncoding_OverrideToUTF8)"
                                           : ""));
    if (const std::uint32_t errors = services->TranscodeErrorCount(); errors != 0)
        BannerLine("ICU transcoding errors logged: " + std::to_string(errors));
}

// Without services the banner leaves out what only they know.
void DayBanner(bool atStart) {
    if (!atStart) WriteBytes(cNewLine);
    std::string dated = Text(cRowSeparator);
    dated.append("\nCurrent Date: ").append(m_logDate.PrettyName()).push_back('\n');
    WriteBytes(dated);
    DebugMessage(cRowSeparator);
    BannerLine("Client version " + Text(cClientVersion) + " built for " + Text(cBuildTarget) +
               " running on " + RunningOn());
    if (services != nullptr) BalanceBanner();
    BannerLine(LocaleLine());
    if (services != nullptr) ComputerBanner();
    BannerLine("Process ID: " + std::to_string(::getpid()));
    BannerLine("Executable Location: " + DisplayPath(StoragePath::GetExecutableLocation()));
    BannerLine("File Log Location: " + DisplayPath(StoragePath::GetLogLocation()));
    if (services != nullptr) TranscodingBanner();
    if (EMsg::GetLogDetail() != 0) {
        BannerLine("EMSG Logging file: " + EMsg::GetLogFilePath());
        BannerLine("EMSG Logging Detail Level set to: " + std::to_string(EMsg::GetLogDetail()));
    }
    std::string closing = Text(cRowSeparator);
    closing.push_back('\n');
    WriteBytes(closing);
    DebugMessage(cRowSeparator);
}

struct LogSink : LogEntrySink {
    void MakeEntry(const LogSiteView& site, std::string_view text) override {
        Log::MakeEntry(site, text);
    }
    void MakeEntry(const LogMessageView& message, std::string_view text) override {
        Log::MakeEntry(message, text);
    }
};

} // namespace

void Log::SetServices(AgentLogServices* newServices) {
    services = newServices;
}

bool Log::HasServices() {
    return services != nullptr;
}

LogEntrySink& Log::Sink() {
    static LogSink sink;
    return sink;
}

void Log::TimestampStartMsg(std::string& out) {
    const TimeObject now(Instant::Now(), TimeZone::Local());
    out += "At ";
    out += TimeOfDayToText(now.time).CString();
    out += " ";
    out += TimeZoneToText(now.zone).CString();
}

void Log::Open() {
    if (gFirstOpen) {
        ReadLimits();
        CleanUp();
        gFirstOpen = false;
    }
    const LogDate today;
    if (m_fwp >= 0) {
        if (today == m_logDate && OpenFileSize() < logMaxSize) return;
        Close();
        if (today == m_logDate) {
            // The retries log nowhere: their log would be this one, half opened.
            try {
                if (!Exists(SystemPath(m_logDate.BackupPathLocation())))
                    ForceMoveFileWithRetry(m_logDate.PathLocation(),
                                           m_logDate.BackupPathLocation());
                else
                    ForceNonexistenceWithRetry(m_logDate.PathLocation());
            } catch (const std::exception&) {
                // The day's file goes on growing; the next open tries again.
            }
        } else {
            ReadLimits();
            CleanUp();
        }
    }
    m_logDate = today;
    m_lastAtLine.clear();
    const std::string path = SystemPath(m_logDate.PathLocation());
    do {
        m_fwp = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    } while (m_fwp < 0 && errno == EINTR);
    if (m_fwp < 0) throw LogWriteFailed();
}

void Log::Close() {
    if (m_fwp < 0) return;
    ::close(m_fwp);
    m_fwp = -1;
}

void Log::Write(std::string_view site, std::string_view subject, std::string_view text,
                std::size_t wholeSize) {
    RequireMainThread();
    Open();
    const bool empty = OpenFileSize() == 0;
    if (empty) WriteBytes(cByteOrderMark);
    if (empty || gFirstWrite) {
        gFirstWrite = false;
        DayBanner(empty);
    }
    // The site's name and locator come from content: escaped as entries are, the heading stays
    // one line.
    std::string heading;
    TimestampStartMsg(heading);
    heading += " - ";
    heading += OneLogLine(site);
    if (!subject.empty()) heading += " (" + OneLogLine(subject) + ")";
    if (heading != m_lastAtLine) {
        WriteBytes(heading + Text(cNewLine));
        m_lastAtLine = heading;
    }
    WriteBytes(Text(cIndent) + OneLogLine(text, EntryTextLimit(), wholeSize) + Text(cNewLine));
}

void Log::MakeEntry(std::string_view text) {
    try {
        Write({}, {}, text);
        DebugMessage(text);
    } catch (const std::exception&) {
        // The entry is lost; the next one tries again.
    }
}

void Log::MakeEntry(const LogSiteView& site, std::string_view text) {
    try {
        Write(site.Name(), site.URL(), text);
        DebugMessage(text);
    } catch (const std::exception&) {
    }
}

void Log::MakeEntry(const LogMessageView& message, std::string_view text) {
    try {
        const std::string subject = message.Subject();
        if (subject.compare(0, cStatusOfAction.size(), cStatusOfAction) == 0) return;
        const std::string entry = Text(text) + (services ? services->ZqvToUTF8(subject) : subject) +
                                  " (dravin:" + std::to_string(message.Id()) + ")";
        if (const LogSiteView* site = message.Site()) Write(site->Name(), site->URL(), entry);
        DebugMessage(entry);
    } catch (const std::exception&) {
    }
}

void Log::MakeL8BitEntry(std::string_view text) {
    if (const auto converted = LocalTextToUTF8(text)) MakeEntry(*converted);
}

void Log::ClientShutdown(std::string_view reason) {
    MakeEntry("Client shutdown (" + Text(reason) + ")");
    try {
        OptionsManager::The().SetShutdownReason(reason);
    } catch (const std::exception&) {
        // No option cache yet, or it cannot be written: the entry above is all there is.
    }
}

void Log::CleanUp() {
    try {
        const FileLocation folder = StoragePath::GetLogLocation();
        CleanUpDirectoryByDate(folder, ".log", m_logDays);
        CleanUpDirectoryByDate(folder, ".bkg", m_logDays);
    } catch (const std::exception&) {
    }
}

void Log::CleanUpDirectoryByDate(const FileLocation& folder, std::string_view extension,
                                 std::uint32_t days) {
    const std::uint32_t threshold = LogDate().Date().AbsoluteDay() - days;
    const std::string path = SystemPath(folder);
    DIR* directory = ::opendir(path.c_str());
    if (!directory) throw LogWriteFailed();
    std::vector<std::string> doomed;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() < extension.size() ||
            name.compare(name.size() - extension.size(), extension.size(), extension.data(),
                         extension.size()) != 0)
            continue;
        const std::string full = path + "/" + name;
        struct stat status {};
        if (::lstat(full.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        LogDate date;
        if (!LogDate::ConvertFileLocationToLogDate(
                folder.Child(EncodingCast<UStringRef<UTF8>>(name.c_str())), date))
            continue;
        if (date.Date().AbsoluteDay() < threshold) doomed.push_back(full);
    }
    ::closedir(directory);
    for (const std::string& file : doomed)
        ForceNonexistenceWithRetry(FileLocation(UnixPlatform::FileLocation(file.c_str())));
}

std::uint32_t Log::LogDays() {
    return m_logDays;
}

void Log::SetLogDays(std::uint32_t days) {
    m_logDays = days;
    CleanUp();
}

void Log::LoadOptions(FileReader& reader) {
    std::uint8_t bytes[4] = {};
    try {
        reader >> Data(bytes, bytes + 4);
    } catch (const std::exception&) {
        return;
    }
    m_logDays = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                std::uint32_t{bytes[2]} << 8 | bytes[3];
}

void Log::SaveOptions(FileWriter& writer) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(m_logDays >> 24), static_cast<std::uint8_t>(m_logDays >> 16),
        static_cast<std::uint8_t>(m_logDays >> 8), static_cast<std::uint8_t>(m_logDays)};
    try {
        writer << ConstData(bytes, bytes + 4);
    } catch (const std::exception&) {
        // Like every log operation, saving reports nothing.
    }
}

void Log::Defaults() {
    m_logDays = 90;
}

void Log::IncrementLogDays() {
    if (m_logDays < 366) ++m_logDays;
}

void Log::DecrementLogDays() {
    if (m_logDays > 0) --m_logDays;
}

void Log::LogEcho(std::string_view prefix, std::string_view command, std::uint32_t index, int type,
                  int state) {
    std::string name;
    if (services == nullptr || !services->CommandName(type, name)) return;
    std::string ids;
    if (index != cNoAction) {
        std::uint64_t action = 0, group = 0;
        bool inGroup = false;
        services->ActionIds(index, action, group, inGroup);
        ids = inGroup
                  ? "(group:" + std::to_string(group) + ",action:" + std::to_string(action) + ")"
                  : "(action:" + std::to_string(action) + ")";
    }
    // The line is [prefix] name [command] ids with a blank after each of the first ones, so
    // "ids" closes it even when empty. The command text (a substituted line may be large) stays
    // where it is.
    const bool withPrefix = !prefix.empty();
    const bool withCommand = state != 1;
    constexpr std::string_view tag = "DebugMessage";
    if (withPrefix && withCommand)
        EchoEntry({tag, prefix, name, command, ids});
    else if (withPrefix)
        EchoEntry({tag, prefix, name, ids});
    else if (withCommand)
        EchoEntry({tag, name, command, ids});
    else
        EchoEntry({tag, name, ids});
}

void Log::EchoEntry(std::initializer_list<std::string_view> tagAndParts) {
    try {
        // The day's file takes the start of the line only: that start, and the line's length.
        const std::size_t wanted = EntryTextLimit() + 8;
        std::size_t whole = 0;
        std::string start;
        for (auto part = tagAndParts.begin() + 1; part != tagAndParts.end(); ++part) {
            if (part != tagAndParts.begin() + 1) {
                ++whole;
                if (start.size() < wanted) start += ' ';
            }
            whole += part->size();
            if (start.size() < wanted) start.append(part->substr(0, wanted - start.size()));
        }
        if (const LogSiteView* site = services->ActionSite())
            Write(site->Name(), site->URL(), start, whole);
        else
            Write({}, {}, start, whole);
        EMsgLog::Log(tagAndParts, 10);
    } catch (const std::exception&) {
        // The entry is lost; the next one tries again.
    }
}

void Log::LogEchoStarted(std::string_view command, std::uint32_t index, int type, int state) {
    LogEcho("Command started -", command, index, type, state);
}

void Log::LogEchoSuccess(std::string_view command, std::uint32_t index, int type, int state) {
    gPaused = false;
    LogEcho("Command succeeded", command, index, type, state);
}

void Log::LogEchoSuccess(std::string_view info, std::string_view command, std::uint32_t index,
                         int type, int state) {
    gPaused = false;
    LogEcho(info.empty() ? "Command succeeded" : "Command succeeded (" + Text(info) + ")", command,
            index, type, state);
}

void Log::LogEchoPaused(std::string_view command, std::uint32_t index, int type, int state) {
    if (gPaused) return;
    gPaused = true;
    LogEcho("Paused", command, index, type, state);
}

void Log::LogEchoNotPaused(std::string_view command, std::uint32_t index, int type, int state) {
    gPaused = false;
    LogEcho("Not paused", command, index, type, state);
}

void Log::LogEchoFailure(std::string_view info, std::string_view command, std::uint32_t index,
                         int type, int state) {
    gPaused = false;
    LogEcho(info.empty() ? "Command failed" : "Command failed (" + Text(info) + ")", command, index,
            type, state);
}

void Log::LogEchoSubstitutionFailure(std::string_view command, std::uint32_t index, int type,
                                     int state) {
    LogEchoFailure("Relevance substitution failed", command, index, type, state);
}

void Log::ResetForTest() {
    Close();
    m_lastAtLine.clear();
    gFirstOpen = true;
    gFirstWrite = true;
    gPaused = false;
}
