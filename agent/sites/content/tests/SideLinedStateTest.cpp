// The fingerprints of a side-lined file.
#include "agent/sites/content/SideLinedState.h"

#include <gtest/gtest.h>

namespace {

// Exercises the bounded, ordered set of fingerprints in SideLinedState: adding, reading by index
// and clearing. The four sample values are shared by the tests, and each test starts from a fresh
// state.
const InspectionFingerprint a{1, 2, 3, 4}, b{5, 6, 7, 8}, c{9, 10, 11, 12}, d{1, 2, 3, 5};

TEST(SideLinedStateTest, HoldsThreeDistinctFingerprintsInOrder) {
    SideLinedState state;
    state.AddInspectorFingerPrint(a);
    state.AddInspectorFingerPrint(b);
    // The repeat of a is dropped, so c later lands at index 2 and not 3.
    state.AddInspectorFingerPrint(a);
    EXPECT_EQ(state.Count(), 2u);
    state.AddInspectorFingerPrint(c);
    EXPECT_EQ(state.GetInspectionFingerprint(0), a);
    EXPECT_EQ(state.GetInspectionFingerprint(1), b);
    EXPECT_EQ(state.GetInspectionFingerprint(2), c);
}

TEST(SideLinedStateTest, AnEqualFingerprintIsIgnoredEvenWhenFull) {
    SideLinedState state;
    for (const auto& print : {a, b, c})
        state.AddInspectorFingerPrint(print);
    // The duplicate check has to come before the capacity check, or this repeat would throw at a
    // count of three.
    EXPECT_NO_THROW(state.AddInspectorFingerPrint(c));
    EXPECT_EQ(state.Count(), 3u);
    // d differs from a in its last word only.
    EXPECT_THROW(state.AddInspectorFingerPrint(d), SideLinedStateTooManyFingerprints);
    EXPECT_EQ(state.Count(), 3u);
}

TEST(SideLinedStateTest, AnIndexAtOrBeyondTheCountIsRefused) {
    SideLinedState state;
    EXPECT_THROW(state.GetInspectionFingerprint(0), SideLinedStateBadIndex);
    state.AddInspectorFingerPrint(a);
    EXPECT_NO_THROW(state.GetInspectionFingerprint(0));
    EXPECT_THROW(state.GetInspectionFingerprint(1), SideLinedStateBadIndex);
    // Index 0 was readable a moment ago; clearing must bring the count back to zero for it to be
    // refused.
    state.Clear();
    EXPECT_THROW(state.GetInspectionFingerprint(0), SideLinedStateBadIndex);
}

} // namespace
