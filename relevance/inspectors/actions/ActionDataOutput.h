// The text form of one action's state: the status text's key and value pairs in their fixed
// order (":pending=1:id=7:...:s=Not Executed:pr=0:pl=0:"), and the status word that the text
// and relevance's "status" of an action share.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorActionContext.h"

#include <string>

// The status word of the action: Running, Waiting, Not Executed, Failed, Executed or Not
// Relevant.
ConstData ActionStatusWord(const InspectorActionData& data);

// Appends the action's status text to `out`.
void OutputInspectorActionData(std::string& out, const InspectorActionData& data);
