// ActionLogServices: command names from the command table.
#include "agent/actions/script/ActionLogServices.h"

#include "agent/actions/script/ActionShellParser.h"

bool ActionLogServices::CommandName(int type, std::string& name) {
    return type >= 0 &&
           ActionShellParser::CommandName(static_cast<ActionShellParser::CommandType>(type), name);
}
