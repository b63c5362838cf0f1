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
#include <string>
#include <string_view>
#include <vector>

// What the banner, the message entries and the echo lines learn from the services above.
class AgentLogServices {
public:
    virtual ~AgentLogServices() = default;
    virtual std::uint32_t LogDays();
    virtual std::uint32_t LogMaxSize();
    virtual bool UseCpuTime();
    virtual std::uint32_t Entitlement();
    virtual std::uint32_t WorkIdle();
    virtual std::uint32_t SleepIdle();
    virtual std::uint32_t ComputerId() { return 0; }
    virtual std::vector<std::string> IPAddresses() { return {}; }
    virtual std::string HostName();
    virtual std::string ICUVersion() { return {}; }
    virtual std::string TranscodeInitResult() { return {}; }
    struct CharacterSet {
        std::string name;        // empty when not configured
        std::string description; // the IANA description, may be empty
        bool transcoding = false;
    };
    // The report, content exchange and local character sets.
    virtual CharacterSet ReportCharacterSet() { return {}; }
    virtual CharacterSet ZqvCharacterSet() { return {}; }
    virtual CharacterSet LocalCharacterSet() { return {}; }
    virtual bool OverrideToUTF8() { return false; }
    virtual std::uint32_t TranscodeErrorCount() { return 0; }
    // Converts a content message subject to UTF-8.
    virtual std::string ZqvToUTF8(std::string_view subject) { return std::string(subject); }
    // The action-command table: the name of a command type, false when the type is not there.
    virtual bool CommandName(int type, std::string& name);
    virtual const LogSiteView* ActionSite() { return nullptr; }
    // The message ids of the running action `index`: its own and, for a sub-action of a group,
    // the group leader's (`inGroup` true).
    virtual void ActionIds(std::uint32_t index, std::uint64_t& action, std::uint64_t& group,
                           bool& inGroup);
};

class Log {
public:
    // Plugs in the services (null: the defaults); the caller keeps them alive.
    static void SetServices(AgentLogServices* services);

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
    static void SetLogDays(std::uint32_t days);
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

    // A log object for the action engine: each operation forwards to the static one of the same
    // name; the object holds nothing.
    virtual ~Log() = default;
    virtual void BaseMakeEntry(std::string_view text) { MakeEntry(text); }
    virtual void BaseClientShutdown(std::string_view reason) { ClientShutdown(reason); }
    virtual void BaseLoadOptions(FileReader& reader) { LoadOptions(reader); }
    virtual void BaseSaveOptions(FileWriter& writer) { SaveOptions(writer); }
    // A retention of 90 days.
    virtual void BaseDefaults();
    virtual void BaseClose() { Close(); }
    virtual std::uint32_t BaseLogDays() { return LogDays(); }
    // One day more while below 366; one day less while above 0.
    virtual void BaseIncrementLogDays();
    virtual void BaseDecrementLogDays();
    virtual void BaseLogDays(std::uint32_t days) { SetLogDays(days); }
    virtual void BaseLogEcho(std::string_view prefix, std::string_view command, std::uint32_t index,
                             int type, int state) {
        LogEcho(prefix, command, index, type, state);
    }
    virtual void BaseLogEchoStarted(std::string_view command, std::uint32_t index, int type,
                                    int state) {
        LogEchoStarted(command, index, type, state);
    }
    virtual void BaseLogEchoSuccess(std::string_view command, std::uint32_t index, int type,
                                    int state) {
        LogEchoSuccess(command, index, type, state);
    }
    virtual void BaseLogEchoSuccess(std::string_view info, std::string_view command,
                                    std::uint32_t index, int type, int state) {
        LogEchoSuccess(info, command, index, type, state);
    }
    virtual void BaseLogEchoPaused(std::string_view command, std::uint32_t index, int type,
                                   int state) {
        LogEchoPaused(command, index, type, state);
    }
    virtual void BaseLogEchoNotPaused(std::string_view command, std::uint32_t index, int type,
                                      int state) {
        LogEchoNotPaused(command, index, type, state);
    }
    virtual void BaseLogEchoFailure(std::string_view info, std::string_view command,
                                    std::uint32_t index, int type, int state) {
        LogEchoFailure(info, command, index, type, state);
    }
    virtual void BaseLogEchoSubstitutionFailure(std::string_view command, std::uint32_t index,
                                                int type, int state) {
        LogEchoSubstitutionFailure(command, index, type, state);
    }

private:
    static void Write(std::string_view site, std::string_view subject, std::string_view text);
};
