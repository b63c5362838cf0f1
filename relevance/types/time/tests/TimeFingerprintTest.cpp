// Fingerprinted evaluation of the time types: results read or printed in the local zone record
// the global dependency on it, so that a recorded fingerprint stops "seeming unchanged" exactly
// when the zone setting changes; universal readings do not depend on it.
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/time/tests/TimeAnswerCases.h"

#include <memory>
#include <string>

namespace {

// Evaluates the first value with a fingerprint and returns the fingerprint.
InspectionFingerprint Recorded(InspectorExpression* expression) {
    InspectionFingerprint fingerprint;
    EXPECT_NE(First_Value_Of_Inspector_Expression_With_Fingerprint(expression, &fingerprint),
              nullptr);
    return fingerprint;
}

class TimeFingerprints : public testing::TestWithParam<const char*> {};

TEST_P(TimeFingerprints, ChangeExactlyWhenTheLocalZoneChanges) {
    Testing::ScopedEnvironment zone("TZ", timeanswers::east);
    auto expression = Bound(GetParam());
    const InspectionFingerprint fingerprint = Recorded(expression.get());
    ASSERT_TRUE(fingerprint.IsUsable());
    EXPECT_NE(fingerprint, InspectionFingerprint::Opaque());
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));

    zone.Set("TZ", timeanswers::west);
    EXPECT_FALSE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));

    zone.Set("TZ", timeanswers::east);
    EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint));
}

INSTANTIATE_TEST_SUITE_P(LocalReadings, TimeFingerprints,
                         testing::Values("local time zone", "local time \"1 Jan 2002 00:00\"",
                                         "\"1 Jan 2002 00:00\" as local time",
                                         "time \"1 Jan 2002 00:00 +0000\" as string",
                                         "(time \"1 Jan 2002 00:00 +0000\") as local string"));

TEST(TimeFingerprint, TheLocalZoneAloneNeedsNoReplay) {
    Testing::ScopedEnvironment zone("TZ", timeanswers::east);
    auto expression = Bound("local time zone");
    const InspectionFingerprint fingerprint = Recorded(expression.get());
    // Only the dependency's bit: the check needs no expression.
    EXPECT_EQ(fingerprint.bits & 0x80000000u, 0u);
    EXPECT_NE(fingerprint.bits, 0u);
    EXPECT_TRUE(Fingerprint_Seems_Unchanged(&fingerprint, nullptr));
    zone.Set("TZ", timeanswers::west);
    EXPECT_FALSE(Fingerprint_Seems_Unchanged(&fingerprint, nullptr));
}

TEST(TimeFingerprint, UniversalReadingsDoNotDependOnTheZone) {
    Testing::ScopedEnvironment zone("TZ", timeanswers::east);
    for (const char* text : {"universal time \"1 Jan 2002 00:00\"",
                             "(time \"1 Jan 2002 00:00 +0000\") as universal string",
                             "time zone \"+0100\" + hour", "universal time zone"}) {
        zone.Set("TZ", timeanswers::east);
        auto expression = Bound(text);
        const InspectionFingerprint fingerprint = Recorded(expression.get());
        ASSERT_TRUE(fingerprint.IsUsable()) << text;
        EXPECT_NE(fingerprint, InspectionFingerprint::Opaque()) << text;
        zone.Set("TZ", timeanswers::west);
        EXPECT_TRUE(Inspector_Expression_Seems_Unchanged(expression.get(), &fingerprint)) << text;
    }
}

} // namespace
