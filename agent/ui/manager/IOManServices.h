// What the user-interface manager asks of the computer: the console sessions it starts a
// user-interface program for, and the group look-ups behind the user-group restrictions of the
// items it shows. The agent's forms read the login records and find no groups (this platform
// keeps no group-membership cache); tests give their own.
#pragma once

#include "foundation/core/time/Instant.h"
#include "relevance/inspectors/sessions/SessionInfo.h"

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

class IOManSessionSource {
public:
    virtual ~IOManSessionSource() = default;
    // Around the manager thread's life.
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    // Reads the sessions again; the counts and the list below are of that reading.
    virtual void RefreshList() = 0;
    virtual void GetLoginCounts(unsigned& local, unsigned& remote) = 0;
    virtual std::list<SessionInfo> GetList() = 0;
};

// One group of the computer: a local group by its name, or a domain group by its two names
// (UTF-8; names match when their characters are the same, case counting).
struct LocalGroupInfo {
    bool localGroup = false;
    bool domainGroup = false;
    std::string name;
    std::string secondName;
};

class IOManGroupLookups {
public:
    virtual ~IOManGroupLookups() = default;
    // The manager passes -1 as `kind` throughout.
    virtual void GetLocalGroupList(int kind, std::vector<LocalGroupInfo>& list) = 0;
    virtual bool IsDomainGroupMember(int kind, std::uint32_t sessionId, std::string_view name) = 0;
    virtual void PurgeDomainGroupCacheEntries(int kind, std::uint32_t sessionId) = 0;
    virtual void PurgeOldDomainGroupCacheEntries(Instant cutoff, Instant now) = 0;
};

// The sessions of the login records (SessionInfo).
class SystemSessionSource final : public IOManSessionSource {
public:
    void Initialize() override;
    void Shutdown() override;
    void RefreshList() override;
    void GetLoginCounts(unsigned& local, unsigned& remote) override;
    std::list<SessionInfo> GetList() override;
};

// This platform's groups as the manager sees them: none, and no domain membership.
// optional: with no domain there is no membership cached, so nothing to purge.
class SystemGroupLookups final : public IOManGroupLookups {
public:
    void GetLocalGroupList(int kind, std::vector<LocalGroupInfo>& list) override;
    bool IsDomainGroupMember(int kind, std::uint32_t sessionId, std::string_view name) override;
    void PurgeDomainGroupCacheEntries(int kind, std::uint32_t sessionId) override;
    void PurgeOldDomainGroupCacheEntries(Instant cutoff, Instant now) override;
};

// The download manager's estimate of one action's transfer: the bytes of the files done, those
// of the file on the way, the total and whether the total is known. Nothing known: all zero.
struct IOManTransferEstimate {
    std::uint64_t completedBytes = 0;
    std::uint64_t currentFileBytes = 0;
    std::uint64_t totalBytes = 0;
    bool totalKnown = false;
};

// What the manager asks of the download manager, which lives above it; agent/client installs
// the one instance at start-up. Called from the manager thread.
class IOManDownloadEstimates {
public:
    virtual ~IOManDownloadEstimates() = default;
    virtual IOManTransferEstimate TransferProgressEstimate(std::uint64_t actionId) = 0;
};

// The caller keeps `estimates` alive; null removes them. Without any, every action reads as
// nothing known.
void InstallIOManDownloadEstimates(IOManDownloadEstimates* estimates);
bool IOManDownloadEstimatesInstalled();
IOManTransferEstimate IOManTransferProgressEstimate(std::uint64_t actionId);
