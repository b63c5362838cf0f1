// DownloadPluginProcess: the protocol between a download job and a download plug-in program. The
// job writes a JSON argument file, starts the program with a command line made from its
// descriptor's parameter text and a last word "--download=<argument file>", keeps a pipe to the
// program's standard input for the notices "CancelAndExit" and "PauseAndExit", polls once a
// second for its end and reads the JSON result file it wrote. Both files are made unique in the
// job folder ("tarnel" and six characters) and removed when the last copy of the process object
// goes, whatever the outcome.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DownloadFileInfo;
class URL;

// The failures a plug-in reports in its result file.
class DownloadPluginFailure : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
class DownloadPluginRetryableFailure : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Receives one line of a plug-in download's story (the jobs' debug file).
using DownloadProgressText = std::function<void(std::string_view line)>;

class DownloadPluginBaseProcess {
public:
    // The requested state of a plug-in download, written by the job's owner while it runs.
    enum ClientDownloadPluginStatus : std::int32_t { Run = 0, Pause = 1, Cancel = 2 };
    using Status = std::atomic<ClientDownloadPluginStatus>;
    // Waits that many milliseconds between two checks of the child.
    using Sleep = std::function<void(std::uint32_t milliseconds)>;

    DownloadPluginBaseProcess() = default;

    // Starts `program` (by its path, never through a search of PATH) with the words of
    // `parameters`; with `withPipe` its standard input is a pipe kept as the notice channel. When
    // the program cannot be executed, the child writes `failureResult` with the system's error
    // text into `resultFile` (the texts are all made before the fork) and ends with status 1.
    void StartProcess(const FileLocation& program, std::string_view parameters,
                      const FileLocation& resultFile, bool withPipe);
    // Checks for the child's end, then every second while `status` stays Run, at most
    // `count` + 1 times; true once the child has ended (or is no child of ours any more).
    bool Wait(const Status& status, std::uint32_t count) const;
    // Writes the line and a line feed in one write; true when all of it went.
    bool Notify(std::string_view text) const;
    // SIGTERM to the child, which is not waited for; forgets it.
    void Kill();
    // A child was started and has not ended.
    bool Running() const;
    pid_t ProcessId() const { return pid_; }

    // The program's path, then each word of `text`: words end at blanks (space, tab) outside
    // double quotes; a quote opens or closes a quoted part and is dropped, a backslash before a
    // quote is a literal quote, every other byte stays.
    static std::vector<std::string> ComputeArgv(std::string_view path, std::string_view text);
    static std::size_t SkipBlank(std::string_view text, std::size_t at);
    static std::size_t SkipArg(std::string_view text, std::size_t at);
    static std::string CopyStringRemovingMarks(std::string_view word);

    // For tests: the wait between checks (a real sleep unless set).
    static void SetSleep(Sleep sleep);

protected:
    // A file removed when the last copy of its owner goes.
    struct OwnedFile {
        explicit OwnedFile(FileLocation location) : location(std::move(location)) {}
        ~OwnedFile();
        FileLocation location;
    };
    struct Channel {
        explicit Channel(int descriptor) : descriptor(descriptor) {}
        ~Channel();
        int descriptor;
    };

    pid_t pid_ = 0;
    std::shared_ptr<Channel> channel_;
    std::shared_ptr<OwnedFile> argumentFile_, resultFile_;
};

class ClientDownloadPluginProcess : public DownloadPluginBaseProcess {
public:
    ClientDownloadPluginProcess(const FileLocation& argumentFile, const FileLocation& resultFile);

    // Makes both files in the job folder, writes the argument file, tells `progress` what it is
    // about to run and starts `program` with a pipe.
    static ClientDownloadPluginProcess
    StartProcess(const FileLocation& program, std::string_view parameters,
                 const DownloadFileInfo& item, const URL& sourceUrl, const FileLocation& jobFolder,
                 std::string_view workName, const DownloadProgressText& progress);
    // Reads the result file and throws the failure it tells of; returns on success.
    void CheckResponse() const;

    const FileLocation& ArgumentFile() const { return argumentFile_->location; }
    const FileLocation& ResultFile() const { return resultFile_->location; }
};

// Writes the argument file's object: "name", "url", "hash", "size", "relay_url", "target_path",
// "result_path", in this order, all strings.
void WriteArgumentFile(const FileLocation& argumentFile, const FileLocation& resultFile,
                       const DownloadFileInfo& item, const URL& sourceUrl,
                       const FileLocation& jobFolder, std::string_view workName);
