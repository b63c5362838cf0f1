// ActionLogServices: the agent log's services with the names of the action commands, so that the
// echo lines of a command name its keyword as the command table writes it.
#pragma once

#include "agent/control/log/AgentLog.h"

class ActionLogServices : public AgentLogServices {
public:
    bool CommandName(int type, std::string& name) override;
};
