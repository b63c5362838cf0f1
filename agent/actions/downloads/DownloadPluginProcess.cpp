// Starting, watching and reading a download plug-in: the argument file, the command line, the
// child with its notice pipe, the poll for its end and the result file.
#include "agent/actions/downloads/DownloadPluginProcess.h"

#include "agent/actions/downloads/DownloadFileFacts.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/eval/childworker/ChildDescriptors.h"
#include "agent/eval/childworker/ChildSignals.h"
#include "files/operations/UnixTemporaryLocations.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/formats/json/JSONWriter.h"
#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/formats/jsonserial/JSONSerialize.h"
#include "foundation/io/fileerrors/MakeErrorString.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/platformhelpers/ReapedChildren.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>

namespace {

std::mutex& SleepLock() {
    static std::mutex lock;
    return lock;
}

DownloadPluginBaseProcess::Sleep& TheSleep() {
    static DownloadPluginBaseProcess::Sleep sleep;
    return sleep;
}

void MilliSecondSleep(std::uint32_t milliseconds) {
    DownloadPluginBaseProcess::Sleep sleep;
    {
        std::lock_guard<std::mutex> hold(SleepLock());
        sleep = TheSleep();
    }
    if (sleep) return sleep(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result a child writes when the program cannot be executed: `error` is the system's text.
std::string LaunchFailureResult(std::string_view error) {
    std::string failure = "Failed to launch download plugin";
    if (!error.empty()) failure += ": " + std::string(error);
    UStringBuilder<UTF8> text;
    JSONWriter writer(text);
    writer.BeginDocument();
    writer.BeginObject();
    writer.AddKey(U8("success")).WriteBool(false);
    writer.AddKey(U8("retryable_failure")).WriteNull();
    writer.AddKey(U8("failure")).WriteString(StdToUTF8Ref(failure));
    writer.EndObject();
    writer.EndDocument();
    return UTF8ToStd(text.Ref());
}

// The launch failure of every error number an exec may give, made before the fork: the child of
// a process with many threads may take no lock that another thread held at the fork.
constexpr int knownErrors = 160;

std::vector<std::string> LaunchFailureResults() {
    std::vector<std::string> results;
    results.reserve(knownErrors);
    results.push_back(LaunchFailureResult(""));
    for (int code = 1; code < knownErrors; ++code)
        results.push_back(LaunchFailureResult(
            UTF8ToStd(MakeErrorString(static_cast<std::uint32_t>(code)).Ref())));
    return results;
}

void WriteAll(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        done += static_cast<std::size_t>(count);
    }
}

// Closes a descriptor when it goes.
struct Descriptor {
    int value = -1;
    ~Descriptor() {
        if (value != -1) ::close(value);
    }
    int Release() {
        const int kept = value;
        value = -1;
        return kept;
    }
};

} // namespace

void DownloadPluginBaseProcess::SetSleep(Sleep sleep) {
    std::lock_guard<std::mutex> hold(SleepLock());
    TheSleep() = std::move(sleep);
}

DownloadPluginBaseProcess::OwnedFile::~OwnedFile() {
    try {
        UnixPlatform::UnixFileInfo info;
        info.Set(location);
        if (info.Exists()) DeleteFileWithRetry(location);
    } catch (...) {
    }
}

DownloadPluginBaseProcess::Channel::~Channel() {
    if (descriptor != -1) ::close(descriptor);
}

std::size_t DownloadPluginBaseProcess::SkipBlank(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

std::size_t DownloadPluginBaseProcess::SkipArg(std::string_view text, std::size_t at) {
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\\' && at + 1 < text.size() && text[at + 1] == '"') {
            ++at;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsBlank(c)) break;
    }
    return at;
}

std::string DownloadPluginBaseProcess::CopyStringRemovingMarks(std::string_view word) {
    std::string copy;
    copy.reserve(word.size());
    for (std::size_t at = 0; at < word.size(); ++at) {
        const char c = word[at];
        if (c == '\\' && at + 1 < word.size() && word[at + 1] == '"') {
            copy += '"';
            ++at;
        } else if (c != '"') {
            copy += c;
        }
    }
    return copy;
}

std::vector<std::string> DownloadPluginBaseProcess::ComputeArgv(std::string_view path,
                                                                std::string_view text) {
    try {
        std::vector<std::string> argv{std::string(path)};
        for (std::size_t at = SkipBlank(text, 0); at < text.size(); at = SkipBlank(text, at)) {
            const std::size_t end = SkipArg(text, at);
            argv.push_back(CopyStringRemovingMarks(text.substr(at, end - at)));
            at = end;
        }
        return argv;
    } catch (const std::bad_alloc&) {
        throw ExceptionPL("Out of memory processing argv");
    }
}

void DownloadPluginBaseProcess::StartProcess(const FileLocation& program,
                                             std::string_view parameters,
                                             const FileLocation& resultFile, bool withPipe) {
    const std::string path = DownloadFileFacts::PathOf(program);
    const std::vector<std::string> words = ComputeArgv(path, parameters);
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> failures = LaunchFailureResults();
    const std::string resultPath = DownloadFileFacts::PathOf(resultFile);
    Descriptor readEnd, writeEnd;
    if (withPipe) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw ExceptionPL("Failed to create pipe");
        readEnd.value = ends[0];
        writeEnd.value = ends[1];
    }
    const pid_t pid = ::fork();
    if (pid < 0) throw ExceptionPL("Failed to create plugin process");
    if (pid == 0) {
        if (withPipe) ::dup2(readEnd.value, 0);
        MarkDescriptorsCloseOnExecFrom(3, nullptr, 0);
        ResetSignalsForExec();
        // The checked program itself, by its path: never another one found on PATH.
        ::execv(path.c_str(), argv.data());
        const int error = errno;
        const std::string& result = error > 0 && error < knownErrors
                                        ? failures[static_cast<std::size_t>(error)]
                                        : failures[0];
        const int file = ::open(resultPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file != -1) {
            WriteAll(file, result);
            ::close(file);
        }
        ::_exit(1);
    }
    pid_ = pid;
    if (withPipe) channel_ = std::make_shared<Channel>(writeEnd.Release());
}

bool DownloadPluginBaseProcess::Wait(const Status& status, std::uint32_t count) const {
    if (pid_ == 0) return true;
    for (;;) {
        int waitStatus = 0;
        const pid_t answer = WaitForChild(pid_, waitStatus, WNOHANG);
        if (answer == pid_) return true;
        if (answer == -1 && errno == ECHILD) return true;
        if (answer == -1 && errno != EINTR) return false;
        MilliSecondSleep(1000);
        if (status.load() != Run) return false;
        if (count == 0) return false;
        --count;
    }
}

bool DownloadPluginBaseProcess::Notify(std::string_view text) const {
    if (!channel_) return false;
    const std::string line = std::string(text) + "\n";
    // A plug-in that has closed its input must not end the agent with SIGPIPE.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const ssize_t written = ::write(channel_->descriptor, line.data(), line.size());
    if (written < 0 && errno == EPIPE) {
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written == static_cast<ssize_t>(line.size());
}

void DownloadPluginBaseProcess::Kill() {
    if (pid_ == 0) return;
    ::kill(pid_, SIGTERM);
    pid_ = 0;
}

bool DownloadPluginBaseProcess::Running() const {
    if (pid_ == 0) return false;
    int waitStatus = 0;
    return WaitForChild(pid_, waitStatus, WNOHANG) == 0;
}

ClientDownloadPluginProcess::ClientDownloadPluginProcess(const FileLocation& argumentFile,
                                                         const FileLocation& resultFile) {
    argumentFile_ = std::make_shared<OwnedFile>(argumentFile);
    resultFile_ = std::make_shared<OwnedFile>(resultFile);
}

ClientDownloadPluginProcess
ClientDownloadPluginProcess::StartProcess(const FileLocation& program, std::string_view parameters,
                                          const DownloadFileInfo& item, const URL& sourceUrl,
                                          const FileLocation& jobFolder, std::string_view workName,
                                          const DownloadProgressText& progress) {
    const FileLocation argumentFile =
        UnixPlatform::CreateUniqueFileLocation(jobFolder, U8("tarnel"));
    ClientDownloadPluginProcess process(argumentFile, FileLocation());
    process.resultFile_ = std::make_shared<OwnedFile>(
        UnixPlatform::CreateUniqueFileLocation(jobFolder, U8("tarnel")));
    WriteArgumentFile(argumentFile, process.ResultFile(), item, sourceUrl, jobFolder, workName);
    const std::string command =
        std::string(parameters) + " --download=\"" + DownloadFileFacts::PathOf(argumentFile) + "\"";
    if (progress)
        progress("DownloadPluginProcess: About to download file \"" + item.GetName() +
                 "\" running plugin " + DownloadFileFacts::PathOf(program) + " with argument " +
                 command);
    process.DownloadPluginBaseProcess::StartProcess(program, command, process.ResultFile(), true);
    return process;
}

void ClientDownloadPluginProcess::CheckResponse() const {
    SharingPtr<JSONValue> tree;
    try {
        tree = ParseJSONToTree(ResultFile());
    } catch (const InvalidJSON& error) {
        const std::string text =
            "The plugin failed to write the response file or wrote an invalid one: " +
            UTF8ToStd(error.uwhat());
        throw DownloadPluginRetryableFailure(StdToUTF8Ref(text));
    }
    bool success = false;
    JSONSerialize(tree, "success", success);
    if (success) return;
    NullOr<AutoUString<UTF8>> retryable, failure;
    JSONSerialize(tree, "retryable_failure", retryable);
    if (retryable) throw DownloadPluginRetryableFailure(retryable->Ref());
    JSONSerialize(tree, "failure", failure);
    if (failure) throw DownloadPluginFailure(failure->Ref());
    throw DownloadPluginFailure(U8("Insconsistent result file content"));
}

void WriteArgumentFile(const FileLocation& argumentFile, const FileLocation& resultFile,
                       const DownloadFileInfo& item, const URL& sourceUrl,
                       const FileLocation& jobFolder, std::string_view workName) {
    UStringBuilder<UTF8> text;
    JSONWriter writer(text);
    writer.BeginDocument();
    writer.BeginObject();
    writer.AddKey(U8("name")).WriteString(StdToUTF8Ref(item.GetName()));
    writer.AddKey(U8("url")).WriteString(item.url.UText());
    writer.AddKey(U8("hash")).WriteString(StdToUTF8Ref(item.hashValue));
    writer.AddKey(U8("size")).WriteString(StdToUTF8Ref(item.sizeText));
    writer.AddKey(U8("relay_url")).WriteString(sourceUrl.UText());
    writer.AddKey(U8("target_path"))
        .WriteString(
            StdToUTF8Ref(DownloadFileFacts::PathOf(jobFolder.Child(StdToUTF8Ref(workName)))));
    writer.AddKey(U8("result_path")).WriteString(resultFile.PathRef());
    writer.EndObject();
    writer.EndDocument();
    FileWritingPath path(argumentFile, FileWritingPath::OpenNewFileOrAsNewFile());
    FileWriter(path, 0) << text.Ref();
    path.Close();
}
