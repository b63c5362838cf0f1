// Log: the agent's own log, one UTF-8 file per local calendar day in the log folder. A file
// begins with a byte-order mark and a banner (repeated at each start of the agent); each group of
// entries has a heading "At HH:MM:SS +hhmm - " (with the site for site entries), written when it
// differs from the last one; entry lines are indented by three spaces, each entry one line (its
// control characters escaped, its text cut at a bound well below the size limit). Every entry is
// mirrored to the debug log. A file over the size limit moves to ".bkg" (first overflow of the day)
// or is deleted (later ones); files older than the retention are swept. Main thread only; an entry
// that cannot be written is lost and nothing is reported.
#pragma once

#include "agent/control/log/LogMessage.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileWriter.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// What the banner, the message entries and the echo lines learn from the services above. The
// agent plugs in its own at start-up; without any, the log keeps its limits and its banner says
// only what the log knows itself.
class AgentLogServices {
public:
    virtual ~AgentLogServices() = default;
    // The retention in days and the size limit of one day's file.
    virtual std::uint32_t LogDays() = 0;
    virtual std::uint32_t LogMaxSize() = 0;
    // The balance settings.
    virtual bool UseCpuTime() = 0;
    virtual std::uint32_t Entitlement() = 0;
    virtual std::uint32_t WorkIdle() = 0;
    virtual std::uint32_t SleepIdle() = 0;
    // The computer id; 0 before registration.
    virtual std::uint32_t ComputerId() = 0;
    // The computer's IP addresses in their text forms: those of the interfaces that are up,
    // without loopback, all-zero and broadcast addresses.
    virtual std::vector<std::string> IPAddresses() = 0;
    virtual std::string HostName() = 0;
    // ICU's version and the transcoding set-up's initialisation result.
    virtual std::string ICUVersion() = 0;
    virtual std::string TranscodeInitResult() = 0;
    struct CharacterSet {
        std::string name;        // empty when not configured
        std::string description; // the IANA description, may be empty
        bool transcoding = false;
    };
    // The report, content exchange and local character sets.
    virtual CharacterSet ReportCharacterSet() = 0;
    virtual CharacterSet ZqvCharacterSet() = 0;
    virtual CharacterSet LocalCharacterSet() = 0;
    // The local set is forced to UTF-8 by its setting.
    virtual bool OverrideToUTF8() = 0;
    // The transcoding errors counted so far.
    virtual std::uint32_t TranscodeErrorCount() = 0;
    // Converts a content message subject to UTF-8.
    virtual std::string ZqvToUTF8(std::string_view subject) = 0;
    // The action-command table: the name of a command type, false when the type is not there.
    virtual bool CommandName(int type, std::string& name) = 0;
    // The action site, under whose heading echo lines are written; null without one.
    virtual const LogSiteView* ActionSite() = 0;
    // The message ids of the running action `index`: its own and, for a sub-action of a group,
    // the group leader's (`inGroup` true).
    virtual void ActionIds(std::uint32_t index, std::uint64_t& action, std::uint64_t& group,
                           bool& inGroup) = 0;
};

class Log {
public:
    // Plugs in the services (null: none); the caller keeps them alive.
    static void SetServices(AgentLogServices* services);
    static bool HasServices();

    static void MakeEntry(std::string_view text);
    static void MakeEntry(const LogSiteView& site, std::string_view text);
    static void MakeEntry(const LogMessageView& message, std::string_view text);
    // `text` is in the local 8-bit character set; text that does not convert is lost.
    static void MakeL8BitEntry(std::string_view text);
    // "Client shutdown ({reason})", and the reason kept as the last shutdown reason.
    static void ClientShutdown(std::string_view reason);
    // The entry sink that LogMessage writes through.
    static LogEntrySink& Sink();

    static void Open();
    static void Close();
    static void CleanUp();
    // Deletes the dated files of `extension` in `folder` older than `days` days; raises on failure.
    static void CleanUpDirectoryByDate(const FileLocation& folder, std::string_view extension,
                                       std::uint32_t days);
    // Appends "At HH:MM:SS +hhmm".
    static void TimestampStartMsg(std::string& out);
    static std::uint32_t LogDays();
    // Sets the retention and sweeps at once.
    static void SetLogDays(std::uint32_t days);
    // A retention of 90 days; one day more while below 366; one day less while above 0. None of
    // them sweeps.
    static void Defaults();
    static void IncrementLogDays();
    static void DecrementLogDays();
    // The retention as 4 bytes, unsigned 32-bit, big-endian. Failures report nothing; a short
    // read leaves the retention as it was.
    static void LoadOptions(FileReader& reader);
    static void SaveOptions(FileWriter& writer);

    // Action-command echo lines; `index` all bits set means no running action, `state` 1
    // command-only logging.
    static constexpr std::uint32_t cNoAction = 0xFFFFFFFFu;
    static void LogEcho(std::string_view prefix, std::string_view command, std::uint32_t index,
                        int type, int state);
    static void LogEchoStarted(std::string_view command, std::uint32_t index, int type, int state);
    static void LogEchoSuccess(std::string_view command, std::uint32_t index, int type, int state);
    static void LogEchoSuccess(std::string_view info, std::string_view command, std::uint32_t index,
                               int type, int state);
    static void LogEchoPaused(std::string_view command, std::uint32_t index, int type, int state);
    static void LogEchoNotPaused(std::string_view command, std::uint32_t index, int type,
                                 int state);
    static void LogEchoFailure(std::string_view info, std::string_view command, std::uint32_t index,
                               int type, int state);
    static void LogEchoSubstitutionFailure(std::string_view command, std::uint32_t index, int type,
                                           int state);

    // Forgets the open file and the per-process flags, as at a fresh start of the agent.
    static void ResetForTest();

    // A log object for the action engine (AgentLogObject): each operation forwards to the static
    // one of the same name; the object holds nothing.
    virtual ~Log() = default;
    virtual void BaseMakeEntry(std::string_view text) = 0;
    virtual void BaseClientShutdown(std::string_view reason) = 0;
    virtual void BaseLoadOptions(FileReader& reader) = 0;
    virtual void BaseSaveOptions(FileWriter& writer) = 0;
    virtual void BaseDefaults() = 0;
    virtual void BaseClose() = 0;
    virtual std::uint32_t BaseLogDays() = 0;
    virtual void BaseIncrementLogDays() = 0;
    virtual void BaseDecrementLogDays() = 0;
    virtual void BaseLogDays(std::uint32_t days) = 0;
    virtual void BaseLogEcho(std::string_view prefix, std::string_view command, std::uint32_t index,
                             int type, int state) = 0;
    virtual void BaseLogEchoStarted(std::string_view command, std::uint32_t index, int type,
                                    int state) = 0;
    virtual void BaseLogEchoSuccess(std::string_view command, std::uint32_t index, int type,
                                    int state) = 0;
    virtual void BaseLogEchoSuccess(std::string_view info, std::string_view command,
                                    std::uint32_t index, int type, int state) = 0;
    virtual void BaseLogEchoPaused(std::string_view command, std::uint32_t index, int type,
                                   int state) = 0;
    virtual void BaseLogEchoNotPaused(std::string_view command, std::uint32_t index, int type,
                                      int state) = 0;
    virtual void BaseLogEchoFailure(std::string_view info, std::string_view command,
                                    std::uint32_t index, int type, int state) = 0;
    virtual void BaseLogEchoSubstitutionFailure(std::string_view command, std::uint32_t index,
                                                int type, int state) = 0;

private:
    // Writes an entry whose text is `text`, or, when `wholeSize` is given, whose text of that many
    // bytes begins with `text` (enough of it for the day's file, which cuts long entries).
    static void Write(std::string_view site, std::string_view subject, std::string_view text,
                      std::size_t wholeSize = std::string_view::npos);
    // The entry of an echo line made of the parts after the first, with a blank between each
    // two, written and mirrored to the debug log (the first part names the line there) without
    // the line being put together in a copy of its own.
    static void EchoEntry(std::initializer_list<std::string_view> tagAndParts);
};
