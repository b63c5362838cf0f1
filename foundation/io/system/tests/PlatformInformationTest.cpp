// The build name and the predicates over it.
#include "foundation/io/system/PlatformInformation.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformInformationTest, ThisBuildIsSolarisSparcWithFips) {
    EXPECT_STREQ(PlatformInformation::PlatformName(), "sparc_sol11_fips");
    EXPECT_TRUE(PlatformInformation::IsFips());
    for (const bool other : {PlatformInformation::IsSLE(), PlatformInformation::IsSLE10(),
                             PlatformInformation::IsSLE11(), PlatformInformation::IsSLE12(),
                             PlatformInformation::IsRHE(), PlatformInformation::IsRHE5(),
                             PlatformInformation::IsRHE6(), PlatformInformation::IsZLinux(),
                             PlatformInformation::IsDebian(), PlatformInformation::IsUbuntu(),
                             PlatformInformation::IsRaspbian()})
        EXPECT_FALSE(other);
}

TEST(PlatformInformationTest, FamilyPredicatesCoverTheirVersions) {
    using SLE11 = BasicPlatformInformation<"x86_64_sle11">;
    EXPECT_TRUE(SLE11::IsSLE());
    EXPECT_TRUE(SLE11::IsSLE11());
    EXPECT_FALSE(SLE11::IsSLE10());
    EXPECT_FALSE(SLE11::IsFips());

    using RHE6 = BasicPlatformInformation<"s390x_rhe6">;
    EXPECT_TRUE(RHE6::IsZLinux());
    EXPECT_TRUE(RHE6::IsRHE());
    EXPECT_TRUE(RHE6::IsRHE6());
    EXPECT_FALSE(RHE6::IsRHE5());

    // Matching is case-sensitive.
    EXPECT_FALSE(BasicPlatformInformation<"x86_DEB">::IsDebian());
    EXPECT_TRUE(BasicPlatformInformation<"arm_ras_deb">::IsRaspbian());
}

} // namespace
