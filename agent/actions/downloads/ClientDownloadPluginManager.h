// Download plug-ins: external programs that fetch files for URL schemes the agent does not fetch
// itself. Each is announced by a JSON descriptor "plugin_*" in the agent's plug-in folder
// (ClientDownloadPluginDescriptor); the client download manager's ClientDownloadPluginManager
// reads them all at start-up, tells a job whether a plug-in serves a URL, and runs one for an
// item: it starts the program, waits for it, passes pause and cancel requests on as notices and
// kills a plug-in that does not end within about 11 seconds of one.
#pragma once

#include "agent/actions/downloads/DownloadPluginProcess.h"
#include "foundation/core/containers/NullOr.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/errors/ExceptionPL.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class DownloadFileInfo;
class URL;

// A descriptor is invalid.
class ClientDownloadPluginDescriptorException : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
// No plug-in applies to the URL.
class DownloadPluginException : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
// A plug-in download was ended by a pause or cancel request.
class DownloadPluginCanceled : public ExceptionPL {
public:
    DownloadPluginCanceled() : ExceptionPL(U8("DownloadPluginCanceled")) {}
};

class ClientDownloadPluginDescriptor {
public:
    enum DownloadAvailabilityChecking : std::int32_t { None = 0, Relay = 1, Command = 2 };

    // Reads the descriptor file; the first failure is thrown (the JSON readers' errors, or
    // ClientDownloadPluginDescriptorException).
    explicit ClientDownloadPluginDescriptor(const FileLocation& file);

    // "none", "relay" or "command" (exact case).
    static DownloadAvailabilityChecking AsCheckType(std::string_view type);
    // Throws unless an existing regular file is at `location`.
    static void VerifyCommandExists(const FileLocation& location);

    std::string managedScheme;
    DownloadAvailabilityChecking checkType = None;
    FileLocation checkCommand;
    std::string checkCommandParameters;
    FileLocation downloadCommand;
    std::string downloadCommandParameters;
};

// What a job needs of a plug-in manager.
class BaseDownloadPluginManager {
public:
    virtual ~BaseDownloadPluginManager() = default;
    virtual bool HasPluginFor(const URL& url) const = 0;
    // Runs the plug-in for `item` into `jobFolder`/`workName`; returns only on success. The
    // throttling, disk and last values are passed through to nobody.
    virtual void Download(const DownloadFileInfo& item, const URL& sourceUrl,
                          const FileLocation& jobFolder, std::string_view workName,
                          const DownloadPluginBaseProcess::Status& status,
                          const DownloadProgressText& progress, std::uint32_t bytesPerSecond,
                          std::string_view throttleGroup, bool dynamicEnabled,
                          std::uint32_t dynamicMax, std::uint32_t dynamicMin,
                          std::uint32_t dynamicPercentage, bool diskChecks, std::uint64_t diskLimit,
                          std::uint64_t minimumFree, bool last) const = 0;
};

class ClientDownloadPluginManager : public BaseDownloadPluginManager {
public:
    // Rebuilds the map from the descriptors "plugin_*" of `folder`, in listing order (a later
    // one for the same scheme replaces an earlier one); each step goes to the agent log.
    void Initialize(const FileLocation& folder);
    // The descriptor of the URL's scheme, else the one of "*", else none.
    NullOr<ClientDownloadPluginDescriptor> PluginFor(const URL& url) const;
    bool HasPluginFor(const URL& url) const override;
    void Download(const DownloadFileInfo& item, const URL& sourceUrl, const FileLocation& jobFolder,
                  std::string_view workName, const DownloadPluginBaseProcess::Status& status,
                  const DownloadProgressText& progress, std::uint32_t bytesPerSecond,
                  std::string_view throttleGroup, bool dynamicEnabled, std::uint32_t dynamicMax,
                  std::uint32_t dynamicMin, std::uint32_t dynamicPercentage, bool diskChecks,
                  std::uint64_t diskLimit, std::uint64_t minimumFree, bool last) const override;

    const FileLocation& GetPluginFolder() const { return pluginFolder_; }

private:
    FileLocation pluginFolder_;
    std::map<std::string, ClientDownloadPluginDescriptor> descriptors_;
};
