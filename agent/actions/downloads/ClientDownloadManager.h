// ClientDownloadManager: the agent's download manager as the driver and the action manager reach
// it, through ClientDownloadManager::The(). This first form keeps its folders and runs no
// download jobs: there is never a finished download or a job held back by the busy flag.
//
// The work operations are virtual, so that a test can install its own manager (Install) and see
// what the driver asks of it. Main thread only.
#pragma once

#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>

class ClientDownloadManager {
public:
    ClientDownloadManager() = default;
    virtual ~ClientDownloadManager();
    ClientDownloadManager(const ClientDownloadManager&) = delete;
    ClientDownloadManager& operator=(const ClientDownloadManager&) = delete;

    // The installed manager; the agent's own, made on the first call, until one is installed.
    static ClientDownloadManager& The();
    // Puts `manager` in place of the agent's own (null: back to it); the caller keeps it alive.
    static void Install(ClientDownloadManager* manager);

    // Where downloads, the download cache and the peer cache live.
    void SetStoragePath(const FileLocation& folder) { storagePath = folder; }
    void SetCacheLoc(const FileLocation& folder) { cacheLocation = folder; }
    void SetVornhiveCacheLoc(const FileLocation& folder) { vornhiveCacheLocation = folder; }
    const FileLocation& GetStoragePath() const { return storagePath; }
    const FileLocation& GetCacheLoc() const { return cacheLocation; }
    const FileLocation& GetVornhiveCacheLoc() const { return vornhiveCacheLocation; }

    // One pass of download work. `actionId` receives the id of an action whose downloads have
    // all finished (0: none), `blocked` whether jobs wait for the busy flag to clear.
    virtual void DoClientWork(std::uint64_t& actionId, bool& blocked);
    // Holds every job (quiet mode); a held job stays held until it ends.
    virtual void Pause() {}
    // Forgets every job (client reset).
    virtual void Reset() {}
    // Ends the running transfers; `restartable` lets them start again from a new source.
    virtual void CancelOngoingDownloads(bool /*restartable*/) {}
    // Whether a download job is active.
    virtual bool ExistsActiveJob() const { return false; }

private:
    FileLocation storagePath, cacheLocation, vornhiveCacheLocation;
};

// A port redirection for download transfers (source and destination ports; 0 and 0: none).
class DownloadConfiguration {
public:
    static void SetPortRedirectionTunnel(std::uint16_t source, std::uint16_t destination);
    static std::uint16_t GetRedirectionSourcePort();
    static std::uint16_t GetRedirectionDestinationPort();
};

// The download plug-ins, described by the files of one folder.
class DownloadPluginManager {
public:
    static DownloadPluginManager& The();
    // Takes the plug-in folder; this form starts no plug-in.
    void Initialize(const FileLocation& folder) { pluginFolder = folder; }
    const FileLocation& GetPluginFolder() const { return pluginFolder; }

private:
    FileLocation pluginFolder;
};

// The download jobs' thread: its folder of application CA certificates.
class JobThread {
public:
    static FileLocation GetAppCaCertPath();
};

// Whether downloads may go to their sources directly from the relay now selected: true at once
// while the agent is unregistered, otherwise as the direct-download subnet list setting decides.
// When it is false after a relay change the loop cancels the ongoing downloads.
bool CheckDownloadDirectSubnetList(std::uint32_t value);
