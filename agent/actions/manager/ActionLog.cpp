// The action log lines and the ids they carry.
#include "agent/actions/manager/ActionLog.h"

#include "agent/control/log/AgentLog.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/AdviceList.h"

// Names an action for the log by its content id and, for a sub-action, by its group leader's id.
// Indexes are looked up in the installed list when the cast shows it to be a ContentAdviceList,
// and otherwise in the process-wide one. ComputeActionIdentifier turns an index into an
// ActionLogID, ActionLogLine turns that into text, and LogActionMessage writes the text unless it
// is empty.
ContentAdviceList& ManagerAdviceList() {
    if (auto* installed = dynamic_cast<ContentAdviceList*>(&AdviceList::TheAdviceList()))
        return *installed;
    return ContentAdviceList::TheAdviceList();
}

ActionLogID ComputeActionIdentifier(std::uint32_t index) {
    ContentAdviceList& list = ManagerAdviceList();
    ActionLogID id;
    id.actionId = list[index].DravinID();
    // groupId keeps its default of 0 for an entry that is no sub-action; ActionLogLine and
    // ActionIds both rely on that 0.
    if (list.IsSubAction(index)) id.groupId = list.GetMultiActionGroupLeader(index).DravinID();
    return id;
}

std::string ActionLogLine(const ActionLogID& id, std::string_view message) {
    std::string line = "ActionLogMessage: ";
    if (id.actionId != 0 && id.groupId != 0)
        line +=
            "(group:" + std::to_string(id.groupId) + ",action" + std::to_string(id.actionId) + ") ";
    else if (id.actionId != 0)
        line += "(action:" + std::to_string(id.actionId) + ") ";
    else if (id.groupId != 0)
        line += "(group:" + std::to_string(id.groupId) + ") ";
    else
        return {};
    line += message;
    return line;
}

void LogActionMessage(const ActionLogID& id, std::string_view message) {
    const std::string line = ActionLogLine(id, message);
    if (!line.empty()) Log::MakeEntry(line);
}

void LogActionMessageErrorNumber(const ActionLogID& id, std::uint32_t number) {
    LogActionMessage(id, "user interface error number: " + std::to_string(number));
}

void ActionManagerLogServices::ActionIds(std::uint32_t index, std::uint64_t& action,
                                         std::uint64_t& group, bool& inGroup) {
    // The bound is tested here because ComputeActionIdentifier indexes the list with no check of
    // its own. With 5 entries, index 7 gives action 7, group 0 and inGroup false.
    if (index >= ManagerAdviceList().Count()) {
        // No such entry: the index stands for the action.
        action = index;
        group = 0;
        inGroup = false;
        return;
    }
    const ActionLogID id = ComputeActionIdentifier(index);
    action = id.actionId;
    group = id.groupId;
    inGroup = id.groupId != 0;
}
