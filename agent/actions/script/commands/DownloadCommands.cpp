// The download commands. "download", "download as" and "prefetch" only confirm that the prefetch
// pre-pass placed their file in a true block, so that the download manager collected it before
// the action ran; "download now" and "download now as" fetch their file on a worker thread
// straight into the site's download folder, and their clean-up reports the transfer.
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/actions/script/commands/DownloadTransport.h"

#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/process/UnixProcess.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/net/http/status/TransportStatus.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "agent/sites/GatherURLs.h"
#include "files/storage/ActionFolderModes.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/text/errors/DiagnosticMessage.h"
#include "foundation/threads/PortableThread.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

namespace {

// The state of the current download command, one at a time: written before the worker thread
// starts or by it, read by the clean-up after it has finished.
FileLocation g_downloadSaveAt;
URL g_ASCUrl;
std::optional<TransportStatus> g_ASCTransport;
std::uint64_t g_bytesDone = 0;
bool g_errorDeletingLocalFile = false;
AuthenticationHandler g_authHandler;
// The text of a transfer's failure that was no status of the transport (an exception).
std::string g_downloadFailureText;

DownloadNowTransport installedTransport = nullptr;

TransportStatus AgentTransport(const URL& url, const FileLocation& target,
                               unsigned long long& bytes, HeaderHandler& headers,
                               AuthenticationHandler& authentication, bool (*stopped)()) {
    return Transport::GetURL(url, target, bytes, headers, authentication, nullptr, stopped);
}

struct DownloadThreadRequest {
    std::uint32_t bytesPerSecondLimit = 0;
    std::string throttleGroup;
    bool dynamicThrottleEnabled = false;
    std::uint32_t dynamicThrottleMaxBytesPerSecond = 0;
    std::uint32_t dynamicThrottleMinBytesPerSecond = 0;
    std::uint32_t dynamicThrottlePercentage = 0;
    EvaluationContext::StopFunction stopFunction = nullptr;
};

bool IsOptionWord(std::string_view word) {
    return word == "save" || word == "open" || word == "now";
}

// A name that is one entry of the download folder: not empty, ".", "..", and without "/" or NUL.
bool IsOneComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The file name a URL gives: its last component, else the text after its last separator.
std::string NameFromURL(std::string_view urlText) {
    try {
        const URL url(StdToUTF8Ref(urlText));
        const URLInfo info(url);
        const std::string name = UTF8ToStd(LastComponentName(info).Ref());
        if (!name.empty()) return name;
    } catch (const DebuggableException&) {
        // No component: the text after the last separator below.
    }
    const std::size_t separator = urlText.find_last_of("/\\:");
    return std::string(separator == std::string_view::npos ? urlText
                                                           : urlText.substr(separator + 1));
}

bool IsLocalFileURL(std::string_view urlText) {
    const URL url(StdToUTF8Ref(urlText));
    const URLInfo info(url);
    if (!info.HasScheme()) return true;
    const std::string scheme = UTF8ToStd(info.Scheme());
    return Ascii::EqualIgnoringCase(ConstData(scheme), ConstData("file"));
}

void DownloadFunction(void* raw) {
    const std::unique_ptr<DownloadThreadRequest> request(static_cast<DownloadThreadRequest*>(raw));
    g_bytesDone = 0;
    g_downloadFailureText.clear();
    try {
        ForceNonexistenceWithRetry(g_downloadSaveAt);
    } catch (...) {
        // What stopped the removal (a refused link on the way, for one), for the debug log.
        g_downloadFailureText = UTF8ToStd(MakeDiagnosticMessage().Ref());
        g_errorDeletingLocalFile = true;
        return;
    }
    try {
        HeaderHandler headers(U8("Tarnel ZELClient"));
        headers.downloadRate = request->bytesPerSecondLimit;
        headers.throttleGroup = StdToUTF8Ref(request->throttleGroup);
        headers.dynamicThrottling = request->dynamicThrottleEnabled;
        headers.dynamicMaximum = request->dynamicThrottleMaxBytesPerSecond;
        headers.dynamicMinimum = request->dynamicThrottleMinBytesPerSecond;
        headers.dynamicPercentage = request->dynamicThrottlePercentage;
        headers.downloadAction = true;
        UnixPlatform::CreateDirectoryTree(g_downloadSaveAt.Parent());
        unsigned long long bytes = 0;
        const DownloadNowTransport transport =
            installedTransport != nullptr ? installedTransport : &AgentTransport;
        g_ASCTransport = transport(g_ASCUrl, g_downloadSaveAt, bytes, headers, g_authHandler,
                                   request->stopFunction);
        if (!g_ASCTransport->GetSuccess()) return;
        UnixPlatform::UnixFileInfo info;
        if (info.Set(g_downloadSaveAt) != 0 || !info.Exists())
            throw FileIOError(g_downloadSaveAt, ENOENT);
        g_bytesDone = info.Size();
        if (!headers.contentLengthMissing && headers.contentLength != 0 &&
            headers.contentLength != g_bytesDone)
            g_ASCTransport = TransportStatus::FileNotComplete(g_downloadSaveAt);
    } catch (...) {
        // Only a stop reads as canceled; any other failure keeps its own text.
        if (request->stopFunction != nullptr && request->stopFunction()) {
            g_ASCTransport = TransportStatus::UserCanceled();
        } else {
            g_downloadFailureText = UTF8ToStd(MakeDiagnosticMessage().Ref());
            g_ASCTransport =
                TransportStatus::ObjectNotComplete(StdToUTF8Ref(g_downloadFailureText));
        }
    }
}

} // namespace

void SetDownloadNowTransport(DownloadNowTransport transport) {
    installedTransport = transport;
}

bool ActionShellCommand::DownloadCommand(PortableThread*& thread, DownloadCommandType type) {
    g_currentCmdLine = commandArgument;
    bool now = type == downloadNowAs;
    std::string name;
    std::string urlText;
    const std::string_view first = argParser.GetFirstArg(commandArgument);
    if (type != plainDownload) {
        name.assign(first);
        if (name.empty()) {
            LogEchoFailure("No name for download", g_currentCmdLine);
            return false;
        }
        urlText.assign(argParser.Rest());
    } else {
        std::string_view word = first;
        std::string_view afterOptions;
        unsigned optionWords = 0;
        while (!word.empty() && IsOptionWord(word)) {
            if (word == "now") now = true;
            ++optionWords;
            afterOptions = argParser.Rest();
            word = argParser.GetNextArg();
        }
        urlText.assign(optionWords == 0 ? first : afterOptions);
    }
    if (urlText.empty()) {
        LogEchoFailure("No URL to download", g_currentCmdLine);
        return false;
    }
    if (now) {
        std::string substituted;
        if (!RelevanceSubstitution::SubstituteStrings(
                urlText, substituted, context.GetInspectorContext(),
                context.GetSetupTimerFunction(), context.GetUpdateProcessTableFlagFunction())) {
            LogEchoSubstitutionFailure(g_currentCmdLine);
            return false;
        }
        urlText.assign(ArgParser().GetFirstArg(substituted));
    } else if (!downloadList.WasOridinalInTrueBlock(downloadCommandCount + 1)) {
        LogEchoFailure("File was not marked for prefetch in download pre-pass '" + urlText + "'",
                       g_currentCmdLine);
        return false;
    }
    try {
        if (type == plainDownload) {
            name = NameFromURL(urlText);
            if (!IsOneComponent(name)) {
                LogEchoFailure("download now can't make a proper filename from '" + urlText +
                                   "'', use 'download now as' instead",
                               g_currentCmdLine);
                return false;
            }
        } else if (!IsOneComponent(name)) {
            throw BadFileNameError();
        }
        if (IsLocalFileURL(urlText)) {
            LogEchoFailure("Can't download local file '" + urlText + "'", g_currentCmdLine);
            return false;
        }
        g_downloadSaveAt = FileLocation(UnixPlatform::FileLocation(
            StoragePath::SiteDownloadLocation(actionFolder), StdToUTF8Ref(name)));
        g_ASCUrl = URL(StdToUTF8Ref(urlText));
        g_errorDeletingLocalFile = false;
        if (!now) {
            LogEchoSuccess("Using download manager collected file", g_currentCmdLine);
            return true;
        }
        g_authHandler.Set(
            StdToUTF8Ref(context.GetProxyUser()), StdToUTF8Ref(context.GetProxyPass()),
            StdToUTF8Ref(context.GetProxyDomain()), U8(""), U8(""),
            StdToUTF8Ref(context.GetProxyServer()), context.GetProxyPort(),
            context.GetEncryptedProxyCredInUse(), false, context.GetIPFamilyPreferred());
        auto* request = new DownloadThreadRequest;
        request->bytesPerSecondLimit = context.GetDownloadLimitBytesPerSecond();
        request->throttleGroup = context.GetThrottleGroup();
        request->dynamicThrottleEnabled = context.GetDynamicThrottleEnabled();
        request->dynamicThrottleMaxBytesPerSecond = context.GetDynamicThrottleMaxBytesPerSecond();
        request->dynamicThrottleMinBytesPerSecond = context.GetDynamicThrottleMinBytesPerSecond();
        request->dynamicThrottlePercentage = context.GetDynamicThrottlePercentage();
        request->stopFunction = context.GetStopFunction();
        g_ASCTransport.reset();
        thread = PortableThread::CreatePortableThread(&DownloadFunction, request);
        if (thread == nullptr) {
            delete request;
            LogEchoFailure("Thread creation failed", g_currentCmdLine);
            return false;
        }
        LogEchoStarted(g_currentCmdLine);
        return true;
    } catch (...) {
        LogEchoFailure("Can't download '" + urlText + "'. Can't find a place to put it.",
                       g_currentCmdLine);
        return false;
    }
}

bool ActionShellCommand::DownloadCommandCleanup() {
    context.DebugMessage("checkpoint 2 (DownloadCommandCleanup)");
    if (g_errorDeletingLocalFile) {
        context.DebugMessage("DownloadCommandCleanup: " + g_downloadFailureText);
        LogEchoFailure("Can't remove local file '" +
                           UTF8ToStd(g_downloadSaveAt.GetDisplayPath().Ref()) + "'",
                       g_currentCmdLine);
        return false;
    }
    const TransportStatus status =
        g_ASCTransport ? *g_ASCTransport : TransportStatus::ObjectNotComplete(U8(""));
    const std::string statusText = UTF8ToStd(status.GetText().Ref());
    const std::string url = UTF8ToStd(g_ASCUrl.UText());
    context.DebugMessage("checkpoint 3 (DownloadCommandCleanup)");
    context.DebugMessage("checkpoint 4 (DownloadCommandCleanup)");
    context.DebugMessage("DownloadCommandCleanup: " + statusText +
                         " bytes: " + std::to_string(g_bytesDone));
    bool protectedFile = true;
    if (status.GetSuccess()) {
        // Root or a "runas" user may run the file: writable by the agent alone.
        try {
            SetActionFileMode(g_downloadSaveAt);
        } catch (...) {
            protectedFile = false;
        }
    }
    if (status.GetSuccess() && protectedFile) {
        context.DownloadSuccess(statusText, url);
        context.DebugMessage("checkpoint 7 (DownloadCommandCleanup)");
        LogEchoSuccess(g_currentCmdLine);
        return true;
    }
    context.DownloadError(statusText, url);
    context.DebugMessage("checkpoint 8 (DownloadCommandCleanup)");
    try {
        ForceNonexistenceWithRetry(g_downloadSaveAt, context.GetFileRetryLog());
    } catch (...) {
        context.DebugMessage("checkpoint 8 (DownloadCommandCleanup)");
    }
    if (status.GetUserCanceled()) {
        context.DebugMessage("checkpoint 9 (DownloadCommandCleanup)");
        LogEchoFailure("Canceled", g_currentCmdLine);
    } else {
        context.DebugMessage("checkpoint 10 (DownloadCommandCleanup)");
        const std::string failure = !protectedFile
                                        ? UTF8ToStd(g_downloadSaveAt.GetDisplayPath().Ref())
                                    : !g_downloadFailureText.empty() ? g_downloadFailureText
                                                                     : statusText;
        LogEchoFailure("Can't download file '" + failure + "'", g_currentCmdLine);
    }
    context.DebugMessage("checkpoint 11 (DownloadCommandCleanup)");
    return false;
}

bool ActionShellCommand::PrefetchCommand() {
    const std::string name(argParser.GetFirstArg(commandArgument));
    const std::string hash(argParser.GetNextArg());
    const std::string size(argParser.GetNextArg());
    const std::string url(argParser.GetNextArg());
    if (name.empty() || hash.empty() || size.empty() || url.empty()) {
        LogEchoFailure("Missing <name> <hashalgorithm>:<value> size:<value> <url> for prefetch",
                       commandArgument);
        return false;
    }
    if (!downloadList.WasOridinalInTrueBlock(downloadCommandCount + 1)) {
        LogEchoFailure("File was not marked for prefetch in download pre-pass '" + url + "'",
                       commandArgument);
        return false;
    }
    if (IsLocalFileURL(url)) {
        LogEchoFailure("Can't download local file '" + url + "'", commandArgument);
        return false;
    }
    LogEchoSuccess("Prefetch download manager collected file", commandArgument);
    return true;
}
