// The process's selected and last selected relay entries.
#include "agent/net/SelectedHostSelectorEntry.h"

namespace {

HostSelectorEntry g_selected;
HostSelectorEntry g_lastSelected;

} // namespace

const HostSelectorEntry& SelectedHostSelectorEntry() {
    return g_selected;
}

const HostSelectorEntry& LastSelectedHostSelectorEntry() {
    return g_lastSelected;
}

void SetSelectedHostSelectorEntry(const HostSelectorEntry& entry) {
    g_selected = entry;
    g_lastSelected = entry;
}
