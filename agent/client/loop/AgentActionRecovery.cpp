// The start-up recovery of the action that was running at the last stop: the stored active
// action, its entry in the advice list, its notation's action state and the action manager's
// start-up state.
#include "agent/client/AgentLoopServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/client/loop/InstalledAdviceList.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/sites/Site.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "files/storage/StoragePath.h"

namespace {

// Holds a notation reference for its scope.
class HeldNotation {
public:
    explicit HeldNotation(MessageLocation& location)
        : cache(NotationCache::TheNotationCache()), notation(cache.AddReference(location)) {}
    ~HeldNotation() { cache.DeleteCacheReference(notation); }
    HeldNotation(const HeldNotation&) = delete;
    HeldNotation& operator=(const HeldNotation&) = delete;
    CachedNotation& Get() { return notation; }

private:
    NotationCache& cache;
    CachedNotation& notation;
};

class AgentActionRecovery final : public ActionRecovery {
public:
    std::uint64_t GetActiveActionId() override { return OptionsManager::The().GetActiveActionId(); }
    std::uint8_t GetActiveActionFailureReason() override {
        return OptionsManager::The().GetActiveActionFailureReason();
    }
    void ClearActiveAction() override { OptionsManager::The().SetActiveActionId(0, 0); }
    std::optional<LoopActionEntry> FindActionEntry(std::uint64_t id) override {
        AdviceList& list = AdviceList::TheAdviceList();
        for (std::uint32_t index = 0; index < list.Count(); ++index) {
            MessageLocation& location = list[index];
            const MessageFileOwner& owner = location.File().Owner();
            if (!owner.IsActionSite() || location.DravinID() != id ||
                !list.IsLeafOrGroupLeader(location, index))
                continue;
            return LoopActionEntry{index, dynamic_cast<const Site*>(&owner), location.Flags()};
        }
        return std::nullopt;
    }
    void ProcessActionCompletion(std::uint64_t id, const LoopActionEntry& entry) override {
        ActionManager::The().ProcessActionCompletion(true, id, entry.index,
                                                     const_cast<Site*>(entry.site));
    }
    std::uint32_t MarkActionInactive(const LoopActionEntry& entry, std::uint8_t reason) override {
        HeldNotation reference(AdviceList::TheAdviceList()[entry.index]);
        ActionState& state = reference.Get().SettableNotation()->GetActionState();
        if (reason != 0)
            state.SetInactiveFailure(reason);
        else
            state.SetInactive();
        return state.m_actionFlags;
    }
    void EvaluateActionRelevance(const LoopActionEntry& entry, std::uint64_t id, bool& f1, bool& f2,
                                 bool& f3) override {
        f1 = f2 = f3 = false;
        if (ContentAdviceList* list = InstalledContentAdviceList())
            list->EvaluateDravinRelevance(entry.site, id, f1, f2, f3);
    }
    void UpdateActionState(std::uint32_t index, bool relevant, bool f3, bool f2) override {
        ActionManager::The().UpdateActionState(index, relevant, f3, f2, false, false);
    }
    void RestoreActionStartupState() override {
        ActionManager& actions = ActionManager::The();
        actions.InitPendingRestart();
        actions.UpdatePendingLogin();
        actions.PurgeNonRelevantPreCacheDownloads();
        actions.InitializeActionHistory(StoragePath::GetActionHistoryLocation());
    }
};

} // namespace

std::unique_ptr<ActionRecovery> MakeAgentActionRecovery() {
    return std::make_unique<AgentActionRecovery>();
}
