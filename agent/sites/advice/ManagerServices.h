// The action manager, the self-service offer manager and the control manager as the advice list
// reaches them. All three live above the content store; the agent installs them here at start-up
// and requires them. Reaching one before it is installed raises its Missing... exception.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <string_view>

class InspectorInterruption;
class MessageLocation;
class Site;

// The advice list reached a manager that is not installed.
class MissingActionManagerServices : public DebuggableException {};
class MissingOfferManagerServices : public DebuggableException {};
class MissingAdviceControlServices : public DebuggableException {};

class ActionManagerServices {
public:
    virtual ~ActionManagerServices() = default;

    // The complete message at `index` is a relevant action (or group): the manager lists it when
    // it is not listed yet and sets the location's relevant-action mark (display state 0x10).
    virtual void AddRelevantAction(MessageLocation&, std::uint32_t index,
                                   bool relevanceChanged) = 0;
    // Forgets the cached constraint test of the listed action at `index`.
    virtual void PurgeActivationConstraintOptimization(std::uint32_t index) = 0;
    // Empties the relevant-action list and resets its current and saved positions.
    virtual void ClearRelevantActionList() = 0;
    // The advice indices [first, end) were removed: items in the range go (the running action is
    // stopped when it is one of them) and the indices behind it move down by its length.
    virtual void RemoveAdviceIndices(std::uint32_t first, std::uint32_t end) = 0;
    // A message became relevant or not: an action-site message that no longer is leaves the
    // pending list and the download cache, and a report becomes due.
    virtual void LocationRelevant(const MessageLocation&, bool relevant) = 0;
    // When an action runs: its advice index into `index`, true. Otherwise false, `index` as it was.
    virtual bool GetActionOfInterestIndex(std::uint32_t& index) = 0;
    // The action that runs is the one at `index`.
    bool IsActionOfInterest(std::uint32_t index) {
        std::uint32_t running = 0;
        return GetActionOfInterestIndex(running) && running == index;
    }
    // The master action site, where the action analyses keep their results (null: none).
    virtual Site* GetActionSite() = 0;
    // Records an action analysis result (`results`, without its last line break) for the current
    // instantiation of action `id`, with the counts and line number of its action state.
    virtual void UpdatePerActionInstantiationState(std::uint64_t id, std::uint16_t firstActiveCount,
                                                   std::uint16_t activeCount, const Instant& time,
                                                   std::uint16_t activeLineNumber,
                                                   std::string_view results) = 0;
    // The advice index of sub-action number `n` (from 0) of the group at `groupIndex`; the
    // advice-list count when there is none.
    virtual std::uint32_t FindSubActionAdviceListIndex(std::uint32_t groupIndex,
                                                       std::uint16_t n) = 0;

    // Installs the agent's manager (null: none); the caller keeps it alive. Current throws
    // MissingActionManagerServices while none is installed.
    static void Install(ActionManagerServices* manager);
    static ActionManagerServices& Current();
    static bool IsInstalled();
};

class OfferManagerServices {
public:
    virtual ~OfferManagerServices() = default;

    // Records the message at `index` as a self-service offer and sets the location's offer mark
    // (display state 0x20).
    virtual void AddVUPOffer(MessageLocation&, std::uint32_t index, bool relevanceChanged) = 0;
    // The advice indices [first, end) were removed: the offers there are withdrawn and the
    // indices behind them move down by its length.
    virtual void RemoveAdviceIndices(std::uint32_t first, std::uint32_t end) = 0;
    // Version-3 mode: the offer manager, not the action manager, talks to the user interface, and
    // an offer's retries are never done.
    virtual bool VUPV3() const = 0;

    // Installs the agent's offer manager (null: none); the caller keeps it alive. Current throws
    // MissingOfferManagerServices while none is installed.
    static void Install(OfferManagerServices* manager);
    static OfferManagerServices& Current();
    static bool IsInstalled();
};

class AdviceControlServices {
public:
    virtual ~AdviceControlServices() = default;

    // A stop of the agent was requested.
    virtual bool GetStopRequest() = 0;
    // The interruption is the control manager's hand-back to the main loop (ControlAction), which
    // ends an on-demand evaluation quietly; any other interruption passes on.
    virtual bool IsControlAction(const InspectorInterruption&) = 0;

    // Installs the agent's control services (null: none); the caller keeps them alive. Current
    // throws MissingAdviceControlServices while none are installed.
    static void Install(AdviceControlServices* control);
    static AdviceControlServices& Current();
    static bool IsInstalled();
};
