// The advice list the agent installed, as the content advice list it builds.
#pragma once

#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/AdviceList.h"

// Null while another kind of list (or none) is installed.
inline ContentAdviceList* InstalledContentAdviceList() {
    return dynamic_cast<ContentAdviceList*>(&AdviceList::TheAdviceList());
}
