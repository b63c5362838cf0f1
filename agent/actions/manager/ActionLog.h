// ActionLog: how the action manager names an action in the agent log. An ActionLogID holds the
// action's content id and, for a sub-action of a multi-action group, the group leader's id; the
// action log lines begin "ActionLogMessage: " and name the action by the ids that are not 0.
#pragma once

#include "agent/actions/script/ActionLogServices.h"

#include <cstdint>
#include <string>
#include <string_view>

class ContentAdviceList;

// The advice list the action manager works on: the one the agent installed, or the process-wide
// content advice list while another kind is installed.
ContentAdviceList& ManagerAdviceList();

struct ActionLogID {
    std::uint64_t actionId = 0;
    // The multi-action group leader's id; 0 when the action belongs to no group.
    std::uint64_t groupId = 0;
};

// The ids of the advice-list entry at `index`, which must be below the list's count.
ActionLogID ComputeActionIdentifier(std::uint32_t index);

// The line LogActionMessage writes: "ActionLogMessage: (group:{g},action{a}) {m}",
// "ActionLogMessage: (action:{a}) {m}" or "ActionLogMessage: (group:{g}) {m}" by which ids are not
// 0; empty when both are 0.
std::string ActionLogLine(const ActionLogID& id, std::string_view message);
// Writes ActionLogLine to the agent log, when it is not empty.
void LogActionMessage(const ActionLogID& id, std::string_view message);
// LogActionMessage with "user interface error number: {n}".
void LogActionMessageErrorNumber(const ActionLogID& id, std::uint32_t number);

// The agent log's services of the action manager: command names from the command table, and the
// running action named by its content id and its group leader's. The agent adds the rest.
class ActionManagerLogServices : public ActionLogServices {
public:
    void ActionIds(std::uint32_t index, std::uint64_t& action, std::uint64_t& group,
                   bool& inGroup) override;
};
