// What the running action changes and asks outside its script: the action state of its content
// message, the agent's record of the running action, the offers, the stop request, the CPU
// budget, the logs, and the folders and site map of its site. The start-up installs the agent's
// own (AgentRunningActionServices); tests install their own. A running action cannot be made
// without one.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <string_view>

class Site;
class SiteMap;

class RunningActionServices {
public:
    virtual ~RunningActionServices() = default;

    // The action state of the content message at `adviceIndex`: a run starts (active, and the
    // message stands as failed until the run ends); the line reached; the message marked failed;
    // the run ends with `failureReason` (0: inactive, else inactive with that reason), except
    // for the leader of a multi-action group, whose state the action manager keeps.
    virtual void ActionStarted(std::uint32_t adviceIndex) = 0;
    virtual void ActionLine(std::uint32_t adviceIndex, std::uint16_t line) = 0;
    virtual void MarkFailed(std::uint32_t adviceIndex) = 0;
    virtual void ActionEnded(std::uint32_t adviceIndex, std::uint8_t failureReason) = 0;

    // The agent's record of the running action (its id, the reason of a failed start, and the
    // failed mark that stands until completion), and the offers' change mark.
    virtual void SetActiveAction(std::uint64_t actionId, std::uint8_t failureReason) = 0;
    virtual void OffersChanged() = 0;
    virtual bool StopRequested() = 0;
    virtual void BalanceCpu() = 0;

    // The client log of the site, and the debug log.
    virtual void SiteLogEntry(const Site* site, std::string_view text) = 0;
    virtual void DebugMessage(std::string_view text) = 0;

    // The site's folder (its content folder), its site map, and the site of the message file at
    // an advice index (null when none).
    virtual FileLocation SiteFolder(const Site* site) = 0;
    virtual const SiteMap* SiteMapOf(const Site* site) = 0;
    virtual Site* SiteOfAdviceIndex(std::uint32_t adviceIndex) = 0;

    // Installs the services (null: none); the caller keeps them alive.
    static void Install(RunningActionServices* services);
    static bool IsInstalled();
    // The installed services; raises NoRunningActionServices when none are.
    static RunningActionServices& Current();
};

class NoRunningActionServices : public DebuggableException {};
