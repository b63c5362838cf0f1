// The selected relay entry: empty at start, and setting it replaces the last selected one too.
#include "agent/net/SelectedHostSelectorEntry.h"

#include <gtest/gtest.h>

namespace {

TEST(SelectedHostSelectorEntryTest, SettingReplacesSelectedAndLastSelected) {
    SetSelectedHostSelectorEntry(HostSelectorEntry());
    EXPECT_TRUE(SelectedHostSelectorEntry().hostName.empty());
    EXPECT_EQ(SelectedHostSelectorEntry().distanceLow, 255);

    HostSelectorEntry entry;
    entry.hostName = "relay.example";
    entry.distanceLow = 1;
    SetSelectedHostSelectorEntry(entry);
    EXPECT_EQ(SelectedHostSelectorEntry().hostName, "relay.example");
    EXPECT_EQ(LastSelectedHostSelectorEntry().hostName, "relay.example");
    EXPECT_EQ(LastSelectedHostSelectorEntry().distanceLow, 1);
    SetSelectedHostSelectorEntry(HostSelectorEntry());
}

} // namespace
