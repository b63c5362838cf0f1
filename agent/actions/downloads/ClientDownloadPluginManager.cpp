// Reading download plug-in descriptors, choosing one for a URL and running it for an item.
#include "agent/actions/downloads/ClientDownloadPluginManager.h"

#include "agent/control/log/AgentLog.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/formats/jsonserial/JSONSerialize.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/io/fileio/FileItem.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/text/errors/DiagnosticMessage.h"

#include <limits>

namespace {

std::string ReadText(const SharingPtr<JSONValue>& tree, const char* key) {
    AutoUString<UTF8> text;
    JSONSerialize(tree, key, text);
    return UTF8ToStd(text.Ref());
}

// A member that must be there, as text or null (null: empty).
std::string ReadOptionalText(const SharingPtr<JSONValue>& tree, const char* key) {
    NullOr<AutoUString<UTF8>> text;
    JSONSerialize(tree, key, text);
    return text ? UTF8ToStd(text->Ref()) : std::string();
}

FileLocation LocationOf(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

} // namespace

ClientDownloadPluginDescriptor::ClientDownloadPluginDescriptor(const FileLocation& file) {
    const SharingPtr<JSONValue> tree = ParseJSONToTree(file);
    managedScheme = ReadText(tree, "managed_scheme");
    checkType = AsCheckType(ReadText(tree, "check_type"));
    if (checkType == Command) {
        checkCommand = LocationOf(ReadText(tree, "check_cmd"));
        VerifyCommandExists(checkCommand);
        checkCommandParameters = ReadOptionalText(tree, "check_cmd_pars");
    }
    downloadCommand = LocationOf(ReadText(tree, "download_cmd"));
    VerifyCommandExists(downloadCommand);
    downloadCommandParameters = ReadOptionalText(tree, "download_cmd_pars");
}

ClientDownloadPluginDescriptor::DownloadAvailabilityChecking
ClientDownloadPluginDescriptor::AsCheckType(std::string_view type) {
    if (type == "none") return None;
    if (type == "relay") return Relay;
    if (type == "command") return Command;
    const std::string text = "Invalid download check type: " + std::string(type);
    throw ClientDownloadPluginDescriptorException(StdToUTF8Ref(text));
}

void ClientDownloadPluginDescriptor::VerifyCommandExists(const FileLocation& location) {
    UnixPlatform::FileItem item;
    if (item.Lookup(location) == 0 && item.IsFile()) return;
    const std::string text = "Executable command not existing: " + UTF8ToStd(location.PathRef());
    throw ClientDownloadPluginDescriptorException(StdToUTF8Ref(text));
}

void ClientDownloadPluginManager::Initialize(const FileLocation& folder) {
    pluginFolder_ = folder;
    descriptors_.clear();
    Log::MakeEntry("Processing Download plugins");
    for (FileLoop loop(folder, U8("plugin_*"), false); loop.Unfinished(); ++loop) {
        const FileItem& item = *loop;
        if (!item.IsFile()) continue;
        Log::MakeEntry("Processing plugin file: " + UTF8ToStd(item.Location().PathRef()));
        try {
            ClientDownloadPluginDescriptor descriptor(item.Location());
            const std::string scheme = descriptor.managedScheme;
            descriptors_.insert_or_assign(scheme, std::move(descriptor));
            Log::MakeEntry("Plugin file successfully processed");
        } catch (...) {
            Log::MakeEntry("Failed to process plugin_* file: " +
                           UTF8ToStd(MakeDiagnosticMessage().Ref()));
        }
    }
}

NullOr<ClientDownloadPluginDescriptor>
ClientDownloadPluginManager::PluginFor(const URL& url) const {
    const URLInfo info(url);
    if (info.HasScheme()) {
        const auto found = descriptors_.find(UTF8ToStd(info.Scheme()));
        if (found != descriptors_.end()) return found->second;
    }
    const auto any = descriptors_.find("*");
    if (any != descriptors_.end()) return any->second;
    return {};
}

bool ClientDownloadPluginManager::HasPluginFor(const URL& url) const {
    return static_cast<bool>(PluginFor(url));
}

void ClientDownloadPluginManager::Download(const DownloadFileInfo& item, const URL& sourceUrl,
                                           const FileLocation& jobFolder, std::string_view workName,
                                           const DownloadPluginBaseProcess::Status& status,
                                           const DownloadProgressText& progress, std::uint32_t,
                                           std::string_view, bool, std::uint32_t, std::uint32_t,
                                           std::uint32_t, bool, std::uint64_t, std::uint64_t,
                                           bool) const {
    const NullOr<ClientDownloadPluginDescriptor> descriptor = PluginFor(sourceUrl);
    if (!descriptor) throw DownloadPluginException(U8("No suitable plugin found"));
    const auto Tell = [&](std::string_view line) {
        if (progress) progress(line);
    };
    ClientDownloadPluginProcess process = ClientDownloadPluginProcess::StartProcess(
        descriptor->downloadCommand, descriptor->downloadCommandParameters, item, sourceUrl,
        jobFolder, workName, progress);
    if (process.Wait(status, std::numeric_limits<std::uint32_t>::max())) {
        process.CheckResponse();
        Tell("The plugin successfully completed the file download");
        return;
    }
    const bool cancel = status.load() == DownloadPluginBaseProcess::Cancel;
    Tell(cancel ? "Notifying to the plug-in that it must cancel processing"
                : "Notifying to the plug-in that it must pause processing");
    process.Notify(cancel ? "CancelAndExit" : "PauseAndExit");
    const DownloadPluginBaseProcess::Status running{DownloadPluginBaseProcess::Run};
    if (!process.Wait(running, 10)) {
        Tell("The plugin didn't exit as requested. Killing it");
        process.Kill();
    }
    throw DownloadPluginCanceled();
}
