// ActionLogServices: the agent log's service of the action-command names, so that the echo lines
// of a command name its keyword as the command table writes it. The agent adds the rest.
#pragma once

#include "agent/control/log/AgentLog.h"

class ActionLogServices : public AgentLogServices {
public:
    bool CommandName(int type, std::string& name) override;
};
