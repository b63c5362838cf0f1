// What the client evaluation context reaches outside the subsystems below it: the agent's start-up
// code (subscribing a site from its masthead file, resolving the operator sites against the
// action-site masthead), and the dated settings stores that the setting and administrator
// commands write. The start-up gives the context the agent's own; tests give their own.
#pragma once

#include "foundation/core/time/Instant.h"

#include <string_view>

class FileLocation;
class Site;

namespace UnixPlatform {
class UnixSettingStore;
}

class ClientContextAgentServices {
public:
    virtual ~ClientContextAgentServices() = default;

    // Subscribes or updates the site of the masthead at `masthead` (`actionSite` false from an
    // action command); null when nothing was added or updated. May raise on a masthead that
    // cannot be read.
    virtual Site* AddSiteFromMasthead(const FileLocation& masthead, bool actionSite) = 0;
    // With an action site, brings the operator sites in line with the action-site masthead's
    // operator set; nothing without one.
    virtual void ResolveOperatorSites() = 0;
};

// One dated settings store: a write or deletion older than the stored date is refused with
// `older` set (Set answers false then, Clear true); both may raise on store errors.
class DatedSettingWriter {
public:
    virtual ~DatedSettingWriter() = default;

    virtual bool Set(std::string_view section, std::string_view name, std::string_view value,
                     Instant date, bool& older) = 0;
    virtual bool Clear(std::string_view section, std::string_view name, Instant date,
                       bool& older) = 0;
};

// A settings store of the agent (UnixPlatform::ZELSettingStore, ZELSitesStore) as a writer.
class AgentSettingStoreWriter : public DatedSettingWriter {
public:
    explicit AgentSettingStoreWriter(UnixPlatform::UnixSettingStore& store) : store(store) {}

    bool Set(std::string_view section, std::string_view name, std::string_view value, Instant date,
             bool& older) override;
    bool Clear(std::string_view section, std::string_view name, Instant date, bool& older) override;

private:
    UnixPlatform::UnixSettingStore& store;
};
