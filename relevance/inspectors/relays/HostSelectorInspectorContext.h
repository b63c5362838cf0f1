// HostSelectorInspectorContext: the relay that the host's relay selection has chosen, for the
// relay inspectors.
#pragma once

#include "relevance/inspectors/relays/HostSelectorEntry.h"

class HostSelectorInspectorContext {
public:
    virtual ~HostSelectorInspectorContext() = default;

    // The selected relay's record; an empty host name when none is selected. The reference
    // stays valid until the host selects again.
    virtual const HostSelectorEntry& SelectedHost() const = 0;
};
