// The ICU version is the one of the library the tests run with.
#include "foundation/text/charset/ICUVersion.h"

#include <unicode/uvernum.h>

#include <gtest/gtest.h>

namespace {

TEST(ICUVersionTest, IsTheRunningLibrarysDottedVersion) {
    EXPECT_EQ(GetICUVersion(), U_ICU_VERSION);
}

} // namespace
