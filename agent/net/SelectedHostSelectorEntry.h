// The relay the agent is registered with, and the one selected last. Relay selection replaces
// both on every successful registration; the control manager restores the saved one at start.
// Main thread only.
#pragma once

#include "relevance/inspectors/relays/HostSelectorEntry.h"

// The selected relay; an empty host name stands for none.
const HostSelectorEntry& SelectedHostSelectorEntry();
const HostSelectorEntry& LastSelectedHostSelectorEntry();
// Makes `entry` both the selected and the last selected relay.
void SetSelectedHostSelectorEntry(const HostSelectorEntry& entry);
